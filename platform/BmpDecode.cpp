/*
 * Turns the bytes of an uncompressed BMP into top-down 0xAARRGGBB pixels. Header, palette and
 * pixel area are each checked against the size before they are read, and the image is assigned
 * only after the last check, so a false result leaves it unchanged.
 */
#include "platform/Bitmap.h"

namespace platform {

namespace {

// Reads a little-endian number of up to four bytes, starting from the highest: 28 01 (hex) becomes
// 0x01, then 0x0128.
uint32_t ReadLE(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int k = bytes - 1; k >= 0; --k)
        value = (value << 8) | p[k];
    return value;
}

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, BitmapImage* image)
{
    // 54 bytes are the 14-byte file header plus the smallest accepted info header of 40.
    if (data == nullptr || image == nullptr || size < 54 || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint32_t pixelOffset = ReadLE(data + 10, 4);
    const uint32_t headerSize = ReadLE(data + 14, 4);
    if (headerSize < 40 || 14 + static_cast<size_t>(headerSize) > size)
        return false;
    const int32_t width = static_cast<int32_t>(ReadLE(data + 18, 4));
    int32_t height = static_cast<int32_t>(ReadLE(data + 22, 4));
    const uint32_t bits = ReadLE(data + 28, 2);
    const uint32_t compression = ReadLE(data + 30, 4);
    uint32_t colours = ReadLE(data + 46, 4);
    // A negative height marks rows stored from the top; otherwise the bottom row comes first.
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || compression != 0)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;

    std::vector<uint32_t> palette;
    if (bits <= 8) {
        // Zero stands for the full palette, 16 colours at 4 bits.
        if (colours == 0)
            colours = 1u << bits;
        const size_t paletteStart = 14 + headerSize;
        if (colours > 256 || paletteStart + 4ull * colours > size)
            return false;
        for (uint32_t c = 0; c < colours; ++c) {
            const uint8_t* entry = data + paletteStart + 4 * c;
            // Entries are stored blue, green, red and an unused byte.
            palette.push_back(0xFF000000u | (entry[2] << 16) | (entry[1] << 8) | entry[0]);
        }
    }

    // Rows are padded to four bytes: 3 pixels at 24 bits are 72 bits, which take 12 bytes.
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    if (pixelOffset > size || stride * height > size - pixelOffset)
        return false;

    image->width = width;
    image->height = height;
    image->pixels.assign(static_cast<size_t>(width) * height, 0xFF000000u);
    for (int32_t y = 0; y < height; ++y) {
        const int32_t sourceRow = topDown ? y : height - 1 - y;
        const uint8_t* row = data + pixelOffset + stride * sourceRow;
        uint32_t* out = image->pixels.data() + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t pixel = 0xFF000000u;
            if (bits <= 8) {
                const size_t bit = static_cast<size_t>(x) * bits;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 1 gives bit 4 and
                // shift 0, the low half of byte 0.
                const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // A short palette can leave an index without a colour, which becomes opaque black.
                pixel = index < palette.size() ? palette[index] : 0xFF000000u;
            } else {
                const uint8_t* p = row + x * (bits / 8);
                pixel = 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
            }
            out[x] = pixel;
        }
    }
    return true;
}

}  // namespace platform
