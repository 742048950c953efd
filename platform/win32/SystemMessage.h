// The system's own text for a Win32 error code, for messages that name why a
// call failed.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win32 {

// FormatMessage's text for `code` in UTF-8, without the line break and spaces
// it ends with; "" when the system has none.
std::string SystemMessage(DWORD code);

}  // namespace platform::win32
