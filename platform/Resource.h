// Files compiled into a library (bitmaps, the string table). Each library that
// embeds resources gets a generated FindResource in its own namespace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

struct ResourceBlob {
    const char* name;     // file name without folder and extension, e.g. "PLUGIN"
    const uint8_t* data;
    size_t size;
};

}  // namespace platform
