/*
 * Turns drawing calls into 32-bit pixels and joins the two charts into one image. DrawPoint and
 * DrawHyperbole know only the BenchCanvas interface; on a BenchPicture their lines end in
 * LineOfPixel, which writes into image_. The pen position is kept from one call to the next, and
 * reloading a chart does not reset it, so both routines set it with MoveTo before their first
 * line.
 */
#include "testbench/BenchPicture.h"

#include <algorithm>
#include <cstdlib>

#include "plugin/Resources.h"
#include "testbench/Sweep.h"

namespace qimtra {

// Swaps the red and blue bytes and forces the top byte to FF, whatever the input held there. Pure
// red, 0x000000FF, becomes 0xFFFF0000.
uint32_t PixelOfPen(uint32_t bgr)
{
    return 0xFF000000u | ((bgr & 0xFFu) << 16) | (bgr & 0xFF00u) | ((bgr >> 16) & 0xFFu);
}

bool BenchPicture::Load(std::string_view resource)
{
    // Read into a local first, so that a failed read cannot disturb image_. The handle is released
    // before the result is tested, which covers both ways out.
    BitmapHandle bitmap = LoadBitmapResource(resource);
    platform::BitmapImage loaded;
    const bool read = platform::ReadBitmap(bitmap, &loaded);
    platform::DeleteBitmap(bitmap);
    if (!read)
        return false;
    image_ = std::move(loaded);
    return true;
}

void BenchPicture::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t bgr)
{
    LineOfPixel(x0, y0, x1, y1, PixelOfPen(bgr));
}

void BenchPicture::LineOfPixel(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t pixel)
{
    const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int32_t sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
    const bool xMajor = dx >= dy;
    const int32_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    // Where the ideal line passes halfway between two pixels, the Windows
    // canvas takes the step across in these octants only: x major going up,
    // and y major going left.
    const int32_t bias = (xMajor ? sy < 0 : sx < 0) ? 1 : 0;
    // The sign of error tells which pixel is nearer the line, and zero is a tie. From (0,0) to
    // (4,2) it starts at 0 without bias, giving (0,0), (1,0), (2,1), (3,1). From (0,2) up to (4,0)
    // the bias of 1 turns the tie into a step, giving (0,2), (1,1), (2,1), (3,0). As error is an
    // integer, the bias changes nothing but ties.
    int32_t x = x0, y = y0, error = 2 * minor - major;
    for (int32_t k = 0; k < major; ++k) {
        // Tested per pixel instead of cutting the ends off beforehand, so that the visible part
        // keeps the same steps as the whole line.
        if (x >= 0 && y >= 0 && x < image_.width && y < image_.height)
            image_.pixels[static_cast<size_t>(y) * static_cast<size_t>(image_.width) + static_cast<size_t>(x)] = pixel;
        if (error + bias > 0) {
            (xMajor ? y : x) += xMajor ? sy : sx;
            error += 2 * (minor - major);
        } else {
            error += 2 * minor;
        }
        (xMajor ? x : y) += xMajor ? sx : sy;
    }
}

void BenchPicture::MoveTo(int32_t x, int32_t y)
{
    penX_ = x;
    penY_ = y;
}

void BenchPicture::LineTo(int32_t x, int32_t y, uint32_t bgr) { LineToPixel(x, y, PixelOfPen(bgr)); }

void BenchPicture::LineToPixel(int32_t x, int32_t y, uint32_t pixel)
{
    // Draws before moving the pen, which is the line's start. In a chain of lines the next one
    // draws the pixel this one leaves out.
    LineOfPixel(penX_, penY_, x, y, pixel);
    MoveTo(x, y);
}

bool ReloadCharts(BenchPicture& HautTra, BenchPicture& BasTra)
{
    // Both loads run before the results are combined, so a failure of the upper chart does not
    // keep the lower one from being cleared.
    const bool upper = HautTra.Load("HAUTRA");
    const bool lower = BasTra.Load("BASTRA");
    return upper && lower;
}

void DrawPoint(const PointTrace& point, BenchCanvas& HautTra, BenchCanvas& BasTra)
{
    // Keeps the loop inside the segments array even if the count is negative or too large.
    const int32_t count = std::clamp<int32_t>(point.segmentCount, 0, static_cast<int32_t>(point.segments.size()));
    for (int32_t k = 0; k < count; ++k) {
        const Segment& s = point.segments[static_cast<size_t>(k)];
        BenchCanvas& canvas = s.image == Image::HautTra ? HautTra : BasTra;
        canvas.MoveTo(s.x0, s.y0);
        canvas.LineTo(s.x1, s.y1, s.colour);
    }
}

void DrawHyperbole(const std::vector<HyperbolePoint>& points, BenchCanvas& HautTra)
{
    if (points.empty())
        return;
    // The first LineTo below then has zero length and draws nothing on a BenchPicture.
    HautTra.MoveTo(points.front().x, points.front().y);
    for (const HyperbolePoint& p : points)
        HautTra.LineTo(p.x, p.y, BlackPen);
}

platform::BitmapImage ChartsPicture(const platform::BitmapImage& HautTra, const platform::BitmapImage& BasTra)
{
    constexpr int32_t width = 561, height = 465;
    platform::BitmapImage charts;
    charts.width = width;
    charts.height = height;
    charts.pixels.assign(static_cast<size_t>(width) * height, 0xFFFFFFFFu);
    auto place = [&](const platform::BitmapImage& picture, int32_t top) {
        for (int32_t y = 0; y < picture.height && top + y < height; ++y)
            for (int32_t x = 0; x < picture.width && x < width; ++x)
                charts.pixels[static_cast<size_t>(top + y) * width + static_cast<size_t>(x)] =
                    picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)];
    };
    place(HautTra, 0);
    // Placed second, since it overwrites the pixels of HautTra that it covers. From row 255 it has
    // 210 rows before place cuts it off at the bottom.
    place(BasTra, BasTraTop);
    return charts;
}

}  // namespace qimtra
