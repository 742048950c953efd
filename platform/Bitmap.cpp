#include "platform/Bitmap.h"

#include <new>
#include <utility>

namespace platform {

// The picture as decoded: every pixel already has an alpha of 0xFF.
struct PlatformBitmap {
    BitmapImage image;
};

BitmapHandle LoadBitmapFromBmp(const uint8_t* data, size_t size)
{
    BitmapImage image;
    if (!DecodeBmp(data, size, &image))
        return nullptr;
    return new (std::nothrow) PlatformBitmap{std::move(image)};
}

void DeleteBitmap(BitmapHandle bitmap) { delete bitmap; }

bool ReadBitmap(BitmapHandle bitmap, BitmapImage* image)
{
    if (bitmap == nullptr || image == nullptr)
        return false;
    *image = bitmap->image;
    return true;
}

}  // namespace platform
