// BMP and PNG files of a picture, written without an image library: the
// Windows build has none, and both builds must write the same bytes.
#include "platform/Bitmap.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

// Lowest byte first: 54 in four bytes gives 36 00 00 00. At most four bytes may be asked for,
// since a shift by 32 is undefined for a 32-bit value.
void PutLE(std::string& out, uint32_t value, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        out += static_cast<char>((value >> (8 * k)) & 0xFFu);
}

void PutBE(std::string& out, uint32_t value)
{
    for (int k = 3; k >= 0; --k)
        out += static_cast<char>((value >> (8 * k)) & 0xFFu);
}

// Starts at `from` so that PutChunk can sum bytes already in the file without copying them. The
// table holds the effect of each byte value, worked out bit by bit on first use; the starting
// value and the final inversion are what PNG requires.
uint32_t Crc32(const std::string& bytes, size_t from)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t k = from; k < bytes.size(); ++k)
        crc = table[(crc ^ static_cast<uint8_t>(bytes[k])) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// A chunk: length, type and data, and the CRC of type and data.
void PutChunk(std::string& png, const char* type, const std::string& data)
{
    PutBE(png, static_cast<uint32_t>(data.size()));
    // The length counts the data alone but the CRC covers the type too, so the sum starts here,
    // after the length.
    const size_t typeAt = png.size();
    png.append(type, 4);
    png += data;
    PutBE(png, Crc32(png, typeAt));
}

// A zlib stream of stored (uncompressed) deflate blocks: every reader takes it.
std::string StoredZlib(const std::string& raw)
{
    std::string out("\x78\x01", 2);
    // The block length is a 16-bit field, so 70000 bytes become blocks of 65535 and 4465, the
    // second marked as last.
    constexpr size_t block = 65535;
    size_t at = 0;
    // The body runs at least once, so that empty input still gets its final block.
    do {
        const size_t length = std::min(block, raw.size() - at);
        const bool last = at + length == raw.size();
        out += static_cast<char>(last ? 1 : 0);
        PutLE(out, static_cast<uint32_t>(length), 2);
        // The complement of the length, which a reader compares with the length.
        PutLE(out, static_cast<uint32_t>(~length & 0xFFFFu), 2);
        out.append(raw, at, length);
        at += length;
    } while (at < raw.size());
    // Adler-32 of the uncompressed bytes. The single byte 97 gives a = 98 and b = 98, stored as 00
    // 62 00 62.
    uint32_t a = 1, b = 0;
    for (char c : raw) {
        a = (a + static_cast<uint8_t>(c)) % 65521u;
        b = (b + a) % 65521u;
    }
    PutBE(out, (b << 16) | a);
    return out;
}

// Both encoders index pixels by y * width + x without further checks, so the count must match
// exactly; otherwise they return an empty string.
bool Valid(const BitmapImage& image)
{
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
}

}  // namespace

std::string EncodeBmp(const BitmapImage& image)
{
    if (!Valid(image))
        return {};
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 and takes 16.
    const uint32_t stride = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = stride * static_cast<uint32_t>(image.height);
    std::string bmp("BM");
    // The pixels start at 54, after 14 bytes of file header and 40 of picture header.
    PutLE(bmp, 54 + pixelBytes, 4);
    PutLE(bmp, 0, 4);
    PutLE(bmp, 54, 4);
    PutLE(bmp, 40, 4);  // BITMAPINFOHEADER
    PutLE(bmp, static_cast<uint32_t>(image.width), 4);
    PutLE(bmp, static_cast<uint32_t>(image.height), 4);  // rows from the bottom
    PutLE(bmp, 1, 2);
    PutLE(bmp, 24, 2);
    PutLE(bmp, 0, 4);  // BI_RGB
    PutLE(bmp, pixelBytes, 4);
    PutLE(bmp, 2835, 4);  // 72 dots per inch
    PutLE(bmp, 2835, 4);
    PutLE(bmp, 0, 4);
    PutLE(bmp, 0, 4);
    // Row 0 of the image is the top one, so the rows are written backwards here, and each pixel as
    // blue, green, red.
    for (int32_t y = image.height - 1; y >= 0; --y) {
        const size_t rowStart = bmp.size();
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t p = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
            bmp += static_cast<char>(p & 0xFFu);
            bmp += static_cast<char>((p >> 8) & 0xFFu);
            bmp += static_cast<char>((p >> 16) & 0xFFu);
        }
        bmp.append(stride - (bmp.size() - rowStart), '\0');
    }
    return bmp;
}

std::string EncodePng(const BitmapImage& image)
{
    if (!Valid(image))
        return {};
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutBE(header, static_cast<uint32_t>(image.width));
    PutBE(header, static_cast<uint32_t>(image.height));
    // The explicit length keeps the zero bytes, at which a plain string literal would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, not interlaced
    PutChunk(png, "IHDR", header);
    std::string raw;
    // Each row takes one filter byte and three per pixel: 2 by 2 pixels make 14 bytes.
    raw.reserve(static_cast<size_t>(image.height) * (1 + 3 * static_cast<size_t>(image.width)));
    for (int32_t y = 0; y < image.height; ++y) {
        raw += '\0';  // no filter
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t p = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
            // Red comes first, unlike in the BMP; the top byte of the pixel is dropped in both.
            raw += static_cast<char>((p >> 16) & 0xFFu);
            raw += static_cast<char>((p >> 8) & 0xFFu);
            raw += static_cast<char>(p & 0xFFu);
        }
    }
    PutChunk(png, "IDAT", StoredZlib(raw));
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace platform
