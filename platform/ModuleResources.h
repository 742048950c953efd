// The resource section of a Windows module (a DLL or a program): its string
// table and its bitmaps, read with the system's resource calls, as any other
// program (an installer, Explorer, a host) reads them. The other builds
// compile their resources in as files instead (platform/Resource.h).
#pragma once

#ifdef _WIN32

#include <string_view>

#include "platform/Bitmap.h"
#include "platform/StringTable.h"

namespace platform {

// Every text of the string table of the module that holds `address` (any
// function or object of it), by identifier.
StringTable ModuleStringTable(const void* address);

// The bitmap resource `name` of the module that holds `address`, as a new
// DIB section; null when it has none of that name.
BitmapHandle LoadModuleBitmap(const void* address, std::string_view name);

}  // namespace platform

#endif
