/*
 * Finds the running program through the Win32 module functions and gives its path as UTF-8.
 */
#include "platform/Program.h"

#include <windows.h>

#include "platform/Text.h"

namespace platform {

ModuleHandle ThisProgram() { return reinterpret_cast<ModuleHandle>(GetModuleHandleW(nullptr)); }

std::string ProgramPath()
{
    std::u16string path(MAX_PATH, u'\0');
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(path.data()), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        // A result equal to the buffer size means the path was cut, so the buffer doubles, from
        // 260 to 520 units, and the call repeats.
        if (n < path.size()) {
            path.resize(n);
            return ToUtf8(path);
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace platform
