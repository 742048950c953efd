// The one way the programs read a text input whole (a datasheet, any other
// text a user names): "-" is standard input, otherwise only a regular file is
// read, and never more than a stated number of bytes. A FIFO, a device or a
// folder is refused at once, without waiting for a writer or reading forever.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Reads `path` (UTF-8) whole into *text. False with the reason in *why
// ("PATH: ..."), naming the limit when the input is larger than `limit` bytes.
bool ReadInputFile(const std::string& path, size_t limit, std::string* text, std::string* why);

// "1 MiB", "64 KiB", "300 bytes": a limit as messages name it.
inline std::string ByteCountText(size_t bytes)
{
    if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace platform
