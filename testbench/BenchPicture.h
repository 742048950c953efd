// The test bench's two pictures without a window framework: each chart bitmap
// of the library (HAUTRA, BASTRA) as pixels, drawn on with pen lines the way
// the platform's canvas draws them (the end pixel is left out). Both window
// front ends show these pixels, so that the charts are the same pixel for
// pixel wherever they are drawn.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Bitmap.h"

namespace qimtra {

struct PointTrace;
struct HyperbolePoint;

// A pen colour in the platform's blue-green-red order ($00BBGGRR) as a pixel (0xFFRRGGBB).
uint32_t PixelOfPen(uint32_t bgr);

class BenchPicture {
public:
    // Loads a bitmap resource of the library; false (the picture unchanged) when it is missing.
    bool Load(std::string_view resource);

    // A solid line from (x0, y0) to (x1, y1), the end pixel not drawn; pixels
    // outside the picture are skipped.
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t bgr);
    // The same with the colour as a pixel (0xFFRRGGBB).
    void LineOfPixel(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t pixel);
    // The canvas's pen position: MoveTo, then LineTo draws from it and moves it.
    void MoveTo(int32_t x, int32_t y);
    void LineTo(int32_t x, int32_t y, uint32_t bgr);
    void LineToPixel(int32_t x, int32_t y, uint32_t pixel);

    const platform::BitmapImage& Pixels() const { return image_; }
    platform::BitmapImage& Pixels() { return image_; }

private:
    platform::BitmapImage image_;
    int32_t penX_ = 0, penY_ = 0;
};

// The bench's two charts, HautTra (the output and transfer curves) and BasTra
// (the input curve), as the measurement thread draws them:
// Reloads both empty charts, erasing earlier curves; false when a bitmap is missing.
bool ReloadCharts(BenchPicture& HautTra, BenchPicture& BasTra);
// one solved point, its segments in their order (TracePoint);
void DrawPoint(const PointTrace& point, BenchPicture& HautTra, BenchPicture& BasTra);
// the curve of maximum power: a move to the first vertex, then a black line to each (TraceHyperbole).
void DrawHyperbole(const std::vector<HyperbolePoint>& points, BenchPicture& HautTra);

// Where the input chart lies over the output chart: its top in the upper chart's pixels.
inline constexpr int32_t BasTraTop = 255;

// The two charts as the window places them: BasTra over the lower left corner
// of HautTra (561 x 465, white where neither lies).
platform::BitmapImage ChartsPicture(const BenchPicture& HautTra, const BenchPicture& BasTra);

}  // namespace qimtra
