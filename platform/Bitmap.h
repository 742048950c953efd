// Bitmap handles: a pointer to a platform bitmap object with 32-bit pixels,
// loaded from a BMP file compiled into the library that owns it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct PlatformBitmap {
    int32_t width;
    int32_t height;
    uint32_t* pixels;  // row by row from the top, 0xAARRGGBB
};

}  // namespace platform

using BitmapHandle = platform::PlatformBitmap*;

namespace platform {

// Decodes an uncompressed BMP (1, 4, 8, 24 or 32 bits per pixel); null on bad data.
BitmapHandle LoadBitmapFromBmp(const uint8_t* data, size_t size);
void DeleteBitmap(BitmapHandle bitmap);

}  // namespace platform
