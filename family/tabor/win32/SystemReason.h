// The reason for a failed Win32 call, worded as the C library words the same
// failure (so that the database library's messages read the same everywhere);
// codes without such a twin keep the system's own text.
#pragma once

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/win32/SystemMessage.h"

namespace tabor {

inline std::string SystemReason(DWORD code)
{
    int same = 0;
    switch (code) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_DRIVE: case ERROR_BAD_NETPATH:
        same = ENOENT; break;
    case ERROR_ACCESS_DENIED: case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION: case ERROR_WRITE_PROTECT:
        same = EACCES; break;
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: same = ENOSPC; break;
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS: same = EEXIST; break;
    case ERROR_NOT_SAME_DEVICE: same = EXDEV; break;
    case ERROR_NOT_ENOUGH_MEMORY: case ERROR_OUTOFMEMORY: same = ENOMEM; break;
    default: break;
    }
    if (same != 0)
        return std::strerror(same);
    std::string reason = platform::win32::SystemMessage(code);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                               reason.back() == '.'))
        reason.pop_back();
    return reason.empty() ? "system error " + std::to_string(code) : reason;
}

}  // namespace tabor
