#include "plugin/Resources.h"

#ifdef _WIN32
#include "platform/ModuleResources.h"
#endif

namespace qimtra {

BitmapHandle LoadBitmapResource(std::string_view name)
{
#ifdef _WIN32
    // From the resource section of the module that holds this code.
    return platform::LoadModuleBitmap(reinterpret_cast<const void*>(&LoadBitmapResource), name);
#else
    const platform::ResourceBlob* blob = FindResource(name);
    return blob == nullptr ? nullptr : platform::LoadBitmapFromBmp(blob->data, blob->size);
#endif
}

}  // namespace qimtra
