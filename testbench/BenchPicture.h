// The test bench's two pictures without a window framework: what is drawn on
// each chart for a solved point and for the curve of maximum power, on a
// canvas of the front end; and a canvas of plain pixels that draws its pen
// lines as the Windows canvas (GDI) does: Bresenham's steps along the longer
// axis, a tie between two pixels settled by the line's octant, the end pixel
// left out. The Qt window draws on such pixels, the Win32 window with GDI
// itself, so that both show the same pixels.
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

// A canvas with a solid one-pixel pen; colours in blue-green-red.
class BenchCanvas {
public:
    virtual ~BenchCanvas() = default;
    virtual void MoveTo(int32_t x, int32_t y) = 0;
    // A line from the pen's position to (x, y), the end pixel not drawn; the pen moves there.
    virtual void LineTo(int32_t x, int32_t y, uint32_t bgr) = 0;
};

class BenchPicture final : public BenchCanvas {
public:
    // Loads a bitmap resource of the library; false (the picture unchanged) when it is missing.
    bool Load(std::string_view resource);

    // A solid line from (x0, y0) to (x1, y1), the end pixel not drawn; pixels
    // outside the picture are skipped.
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t bgr);
    // The same with the colour as a pixel (0xFFRRGGBB).
    void LineOfPixel(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t pixel);
    void MoveTo(int32_t x, int32_t y) override;
    void LineTo(int32_t x, int32_t y, uint32_t bgr) override;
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
void DrawPoint(const PointTrace& point, BenchCanvas& HautTra, BenchCanvas& BasTra);
// the curve of maximum power: a move to the first vertex, then a black line to each (TraceHyperbole).
void DrawHyperbole(const std::vector<HyperbolePoint>& points, BenchCanvas& HautTra);

// Where the input chart lies over the output chart: its top in the upper chart's pixels.
inline constexpr int32_t BasTraTop = 255;

// The two charts as the window places them: BasTra over the lower left corner
// of HautTra (561 x 465, white where neither lies).
platform::BitmapImage ChartsPicture(const platform::BitmapImage& HautTra, const platform::BitmapImage& BasTra);

}  // namespace qimtra
