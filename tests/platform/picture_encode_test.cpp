// The picture files the platform layer writes: BMP read back by the layer's
// own decoder, PNG read by an independent reader (ImageMagick) on Linux.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Bitmap.h"
#include "tests/support/RunProgram.h"

namespace {

// Distinct pixels, so that a swapped channel, row or column shows.
platform::BitmapImage Pattern(int32_t width, int32_t height)
{
    platform::BitmapImage image;
    image.width = width;
    image.height = height;
    // Pixels are stored row by row, so (x, y) is at index y * width + x. Pixel (2, 1) gets red 83,
    // green 57 and blue 25, which is 0xFF533919. In large pictures a value may spill into the
    // channel above, but the OR keeps alpha at 0xFF.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.pixels.push_back(0xFF000000u | (static_cast<uint32_t>(x * 40 + 3) << 16) |
                                   (static_cast<uint32_t>(y * 50 + 7) << 8) | static_cast<uint32_t>(x * 7 + y * 11));
    return image;
}

TEST(PictureEncode, ABmpReadsBackPixelForPixelWhateverItsRowPadding)
{
    // At three bytes a pixel, widths 1, 2, 3 and 5 need 1, 2, 3 and 1 bytes to fill a row to a
    // multiple of four, and 561 does the same for a long row.
    for (const auto& [width, height] : {std::pair{1, 1}, {2, 3}, {3, 2}, {5, 4}, {561, 7}}) {
        const platform::BitmapImage image = Pattern(width, height);
        const std::string bmp = platform::EncodeBmp(image);
        platform::BitmapImage read;
        ASSERT_TRUE(platform::DecodeBmp(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size(), &read))
            << width << "x" << height;
        EXPECT_EQ(read.width, width);
        EXPECT_EQ(read.height, height);
        EXPECT_EQ(read.pixels, image.pixels) << width << "x" << height;
    }
}

TEST(PictureEncode, APictureWithoutPixelsGivesNoFile)
{
    platform::BitmapImage empty;
    EXPECT_TRUE(platform::EncodeBmp(empty).empty());
    EXPECT_TRUE(platform::EncodePng(empty).empty());
    platform::BitmapImage short_ = Pattern(3, 3);
    // The size still says nine pixels but only eight are left, so an encoder that trusted width
    // and height would read past the end.
    short_.pixels.pop_back();
    EXPECT_TRUE(platform::EncodePng(short_).empty());
}

TEST(PictureEncode, APngCarriesItsSizeInItsHeader)
{
    const std::string png = platform::EncodePng(Pattern(300, 2));
    // 33 bytes are the signature (8) and the whole IHDR chunk (25). The ASSERT also keeps the
    // substr calls below within the string.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // Width and height are big-endian: 300 is 0x012C. The explicit length 8 is needed because the
    // literal begins with a zero byte.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x01\x2c\0\0\0\x02", 8));
    // The last chunk has no data, so its type and its CRC are the final eight bytes.
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

#ifndef _WIN32
TEST(PictureEncode, AnotherReaderTakesThePngAndFindsTheSamePixels)
{
    // Wider than one stored deflate block (65535 bytes) of rows.
    const platform::BitmapImage image = Pattern(150, 200);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "qimtra-encode-test.png";
    {
        // The inner scope closes the stream, so the whole file is on disk before the other program
        // opens it.
        std::ofstream out(file, std::ios::binary);
        out << platform::EncodePng(image);
    }
    const qimtest::ProgramRun run = qimtest::RunProgram("convert", {file.string(), "-depth", "8", "rgb:-"});
    std::filesystem::remove(file);
    ASSERT_EQ(run.status, 0) << run.err;
    // Three bytes come back for each pixel. This check must stop the test before the loop indexes
    // the output.
    ASSERT_EQ(run.out.size(), image.pixels.size() * 3);
    for (size_t k = 0; k < image.pixels.size(); ++k) {
        const uint32_t p = image.pixels[k];
        // The casts to uint8_t are needed where char is signed: a byte of 0x80 or more would
        // otherwise become negative and set the higher bits.
        const uint32_t read = (static_cast<uint8_t>(run.out[3 * k]) << 16) |
                              (static_cast<uint8_t>(run.out[3 * k + 1]) << 8) | static_cast<uint8_t>(run.out[3 * k + 2]);
        ASSERT_EQ(read, p & 0xFFFFFFu) << "pixel " << k;
    }
    EXPECT_TRUE(run.err.empty()) << run.err;  // no complaint about a CRC or the stream
}
#endif

}  // namespace
