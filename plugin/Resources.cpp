/*
 * Finds a compiled-in bitmap by name and makes a handle from its bytes.
 */
#include "plugin/Resources.h"

namespace qimtra {

BitmapHandle LoadBitmapResource(std::string_view name)
{
    const platform::ResourceBlob* blob = FindResource(name);
    return blob == nullptr ? nullptr : platform::LoadBitmapFromBmp(blob->data, blob->size);
}

}  // namespace qimtra
