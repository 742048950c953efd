// Bitmaps on Windows: the decoded BMP becomes a 32-bit top-down DIB section,
// a real HBITMAP that any GDI call of the host can draw.
#include "platform/Bitmap.h"

#include <windows.h>

#include <algorithm>

namespace platform {

namespace {

BITMAPINFO TopDown32(int32_t width, int32_t height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

}  // namespace

BitmapHandle LoadBitmapFromBmp(const uint8_t* data, size_t size)
{
    BitmapImage image;
    if (!DecodeBmp(data, size, &image))
        return nullptr;
    const BITMAPINFO info = TopDown32(image.width, image.height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        return nullptr;
    }
    // BI_RGB at 32 bits is 0x00RRGGBB per pixel, rows from the top as asked.
    auto* out = static_cast<uint32_t*>(bits);
    std::transform(image.pixels.begin(), image.pixels.end(), out, [](uint32_t p) { return p & 0x00FFFFFFu; });
    GdiFlush();
    return bitmap;
}

void DeleteBitmap(BitmapHandle bitmap)
{
    if (bitmap != nullptr)
        DeleteObject(bitmap);
}

bool ReadBitmap(BitmapHandle bitmap, BitmapImage* image)
{
    if (bitmap == nullptr || image == nullptr)
        return false;
    BITMAP described{};
    if (GetObjectW(bitmap, sizeof described, &described) != sizeof described || described.bmWidth <= 0 ||
        described.bmHeight <= 0)
        return false;
    BITMAPINFO info = TopDown32(described.bmWidth, described.bmHeight);
    std::vector<uint32_t> pixels(static_cast<size_t>(described.bmWidth) * described.bmHeight);
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(described.bmHeight), pixels.data(), &info,
                               DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != described.bmHeight)
        return false;
    image->width = described.bmWidth;
    image->height = described.bmHeight;
    image->pixels = std::move(pixels);
    for (uint32_t& pixel : image->pixels)
        pixel |= 0xFF000000u;
    return true;
}

}  // namespace platform
