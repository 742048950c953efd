// What a file that is not a regular one is, for the messages that refuse it
// (POSIX).
#pragma once

#include <sys/stat.h>

namespace platform {

inline const char* FileKindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISFIFO(mode))
        return "a FIFO";
    return "not a regular file";
}

}  // namespace platform
