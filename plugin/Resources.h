// Files compiled into the library: the string table and the bitmaps (on
// Windows, its resource section instead: platform/ModuleResources.h).
#pragma once

#include <string_view>

#include "platform/Bitmap.h"
#include "platform/Resource.h"

namespace qimtra_resources {
const platform::ResourceBlob* FindResource(std::string_view name);
}

namespace qimtra {

using qimtra_resources::FindResource;

// A new bitmap handle from the bitmap resource `name`; null when it is missing.
BitmapHandle LoadBitmapResource(std::string_view name);

}  // namespace qimtra
