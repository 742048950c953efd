// Comparing the pictures of bitmap handles, whatever a handle is on the platform.
#pragma once

#include <utility>

#include "platform/Bitmap.h"

namespace qimtest {

// Both handles hold a picture, of the same size and pixels.
inline bool SamePicture(BitmapHandle a, BitmapHandle b)
{
    platform::BitmapImage first, second;
    return platform::ReadBitmap(a, &first) && platform::ReadBitmap(b, &second) && first.width == second.width &&
           first.height == second.height && first.pixels == second.pixels;
}

// The picture's size, {0, 0} for a handle without one.
inline std::pair<int32_t, int32_t> PictureSize(BitmapHandle bitmap)
{
    platform::BitmapImage image;
    if (!platform::ReadBitmap(bitmap, &image))
        return {0, 0};
    return {image.width, image.height};
}

}  // namespace qimtest
