// Environment variables on Windows: read through the wide call.
#include "platform/Environment.h"

#include <windows.h>

#include "platform/Text.h"

namespace platform {

std::optional<std::string> EnvironmentVariable(const char* name)
{
    const std::u16string wideName = FromUtf8(name);
    const auto* key = reinterpret_cast<const wchar_t*>(wideName.c_str());
    std::u16string value(256, u'\0');
    for (;;) {
        SetLastError(0);
        const DWORD n =
            GetEnvironmentVariableW(key, reinterpret_cast<wchar_t*>(value.data()), static_cast<DWORD>(value.size()));
        if (n == 0)
            return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>(std::string());
        if (n < value.size()) {
            value.resize(n);
            return ToUtf8(value);
        }
        value.resize(n);  // the size it needs, terminator included
    }
}

}  // namespace platform
