// Bitmap handles, loaded from a BMP file compiled into the library that owns
// them. On Windows a handle is a real HBITMAP (a 32-bit DIB section), deleted
// with DeleteObject; elsewhere a pointer to a platform bitmap object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#ifdef _WIN32
struct HBITMAP__;
using BitmapHandle = HBITMAP__*;
#else
namespace platform {
struct PlatformBitmap;  // holds the decoded picture; read it with ReadBitmap
}  // namespace platform

using BitmapHandle = platform::PlatformBitmap*;
#endif

namespace platform {

// Pixels of a picture, row by row from the top, 0xAARRGGBB.
struct BitmapImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

// Decodes an uncompressed BMP (1, 4, 8, 24 or 32 bits per pixel); false on bad data.
bool DecodeBmp(const uint8_t* data, size_t size, BitmapImage* image);

// The picture as a BMP file (24 bits per pixel, rows from the bottom) or a PNG
// file (8-bit RGB, its data stored without compression); empty for a picture
// without pixels. Alpha is dropped.
std::string EncodeBmp(const BitmapImage& image);
std::string EncodePng(const BitmapImage& image);

// A new bitmap handle holding the BMP's picture; null on bad data.
BitmapHandle LoadBitmapFromBmp(const uint8_t* data, size_t size);
void DeleteBitmap(BitmapHandle bitmap);

// Size and pixels of a handle's picture (alpha set to 0xFF); false for a null or invalid handle.
bool ReadBitmap(BitmapHandle bitmap, BitmapImage* image);

}  // namespace platform
