#include "platform/Bitmap.h"

#include <algorithm>
#include <new>

namespace platform {

BitmapHandle LoadBitmapFromBmp(const uint8_t* data, size_t size)
{
    BitmapImage image;
    if (!DecodeBmp(data, size, &image))
        return nullptr;
    auto* bitmap = new (std::nothrow) PlatformBitmap;
    if (bitmap == nullptr)
        return nullptr;
    bitmap->width = image.width;
    bitmap->height = image.height;
    bitmap->pixels = new (std::nothrow) uint32_t[image.pixels.size()];
    if (bitmap->pixels == nullptr) {
        delete bitmap;
        return nullptr;
    }
    std::copy(image.pixels.begin(), image.pixels.end(), bitmap->pixels);
    return bitmap;
}

void DeleteBitmap(BitmapHandle bitmap)
{
    if (bitmap == nullptr)
        return;
    delete[] bitmap->pixels;
    delete bitmap;
}

bool ReadBitmap(BitmapHandle bitmap, BitmapImage* image)
{
    if (bitmap == nullptr || image == nullptr || bitmap->width <= 0 || bitmap->height <= 0)
        return false;
    image->width = bitmap->width;
    image->height = bitmap->height;
    image->pixels.assign(bitmap->pixels, bitmap->pixels + static_cast<size_t>(bitmap->width) * bitmap->height);
    for (uint32_t& pixel : image->pixels)
        pixel |= 0xFF000000u;
    return true;
}

}  // namespace platform
