// The bench's pictures without a window: the pen-line rule (the Windows
// canvas's, checked against GDI itself under Wine), the point and power-curve
// drawing and the charts' layout that both window front ends show.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>

#include "testbench/BenchPicture.h"
#include "testbench/Sweep.h"

namespace {

using qimtra::BenchPicture;

constexpr uint32_t White = 0xFFFFFFFFu;

BenchPicture Blank(int32_t width, int32_t height)
{
    BenchPicture picture;
    picture.Pixels().width = width;
    picture.Pixels().height = height;
    picture.Pixels().pixels.assign(static_cast<size_t>(width) * height, White);
    return picture;
}

std::set<std::pair<int, int>> Drawn(const BenchPicture& picture)
{
    std::set<std::pair<int, int>> drawn;
    const auto& p = picture.Pixels();
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.pixels[static_cast<size_t>(y) * p.width + x] != White)
                drawn.insert({x, y});
    return drawn;
}

struct LineCase {
    int x0, y0, x1, y1;
    std::set<std::pair<int, int>> pixels;
};

TEST(BenchPicture, APenLineCoversItsStartButNotItsEnd)
{
    const LineCase cases[] = {
        {2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},           // to the right
        {6, 3, 2, 3, {{6, 3}, {5, 3}, {4, 3}, {3, 3}}},           // to the left
        {4, 1, 4, 4, {{4, 1}, {4, 2}, {4, 3}}},                   // down
        {1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},                   // diagonal
        // Halfway between two pixels: across only for x major going up, y major going left.
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}}},
        {0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {2, 4, 0, 0, {{2, 4}, {1, 3}, {1, 2}, {0, 1}}},
        {0, 2, 4, 0, {{0, 2}, {1, 1}, {2, 1}, {3, 0}}},
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}}},                   // steep: one pixel a row
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}}},                   // shallow: one pixel a column
        {5, 5, 5, 5, {}},                                         // no length: nothing
        {-2, 2, 2, 2, {{0, 2}, {1, 2}}},                          // outside the picture: skipped
        {7, 7, 12, 7, {{7, 7}, {8, 7}, {9, 7}}},                  // past the right edge
    };
    for (const LineCase& c : cases) {
        BenchPicture picture = Blank(10, 8);
        picture.Line(c.x0, c.y0, c.x1, c.y1, qimtra::RedPen);
        EXPECT_EQ(Drawn(picture), c.pixels) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    }
}

#ifdef _WIN32
// The Windows canvas itself: a pen line of GDI on a DIB section, pixel for pixel.
std::set<std::pair<int, int>> GdiLine(int x0, int y0, int x1, int y1)
{
    constexpr int size = 64;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    std::fill_n(static_cast<uint32_t*>(bits), size * size, 0x00FFFFFFu);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    GdiFlush();
    std::set<std::pair<int, int>> drawn;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if ((static_cast<uint32_t*>(bits)[y * size + x] & 0xFFFFFFu) != 0xFFFFFFu)
                drawn.insert({x, y});
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBitmap);
    DeleteObject(pen);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return drawn;
}

TEST(BenchPicture, ItsPenLinesAreTheWindowsCanvasOnes)
{
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % 60) + 2;
    };
    int differing = 0;
    for (int k = 0; k < 3000; ++k) {
        const int x0 = next(), y0 = next(), x1 = next(), y1 = next();
        BenchPicture picture = Blank(64, 64);
        picture.Line(x0, y0, x1, y1, qimtra::RedPen);
        const bool same = Drawn(picture) == GdiLine(x0, y0, x1, y1);
        differing += !same;
        EXPECT_TRUE(same) << x0 << "," << y0 << " to " << x1 << "," << y1;
        if (differing > 5)
            break;
    }
}
#endif

TEST(BenchPicture, PenColoursAreBlueGreenRed)
{
    EXPECT_EQ(qimtra::PixelOfPen(qimtra::RedPen), 0xFFFF0000u);
    EXPECT_EQ(qimtra::PixelOfPen(qimtra::BluePen), 0xFF0000FFu);
    EXPECT_EQ(qimtra::PixelOfPen(qimtra::AquaPen), 0xFF00FFFFu);
    EXPECT_EQ(qimtra::PixelOfPen(qimtra::BlackPen), 0xFF000000u);
}

TEST(BenchPicture, APointDrawsItsSegmentsOnTheirChartsInOrder)
{
    BenchPicture upper = Blank(20, 10), lower = Blank(20, 10);
    qimtra::PointTrace point;
    point.segmentCount = 3;
    point.segments[0] = {qimtra::Image::BasTra, qimtra::AquaPen, 0, 0, 3, 0};
    point.segments[1] = {qimtra::Image::HautTra, qimtra::BluePen, 0, 5, 4, 5};
    point.segments[2] = {qimtra::Image::HautTra, qimtra::RedPen, 2, 5, 6, 5};  // over the blue one's end
    qimtra::DrawPoint(point, upper, lower);
    const auto at = [](const BenchPicture& p, int x, int y) { return p.Pixels().pixels[static_cast<size_t>(y) * 20 + x]; };
    EXPECT_EQ(Drawn(lower), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(at(lower, 0, 0), 0xFF00FFFFu);
    EXPECT_EQ(at(upper, 1, 5), 0xFF0000FFu);
    EXPECT_EQ(at(upper, 3, 5), 0xFFFF0000u);  // the later segment wins
    EXPECT_EQ(at(upper, 6, 5), White);
    // A count beyond the segments held is not followed.
    point.segmentCount = 7;
    qimtra::DrawPoint(point, upper, lower);
}

TEST(BenchPicture, ThePowerCurveMovesToItsFirstVertexThenJoinsThemAll)
{
    BenchPicture upper = Blank(20, 10);
    qimtra::DrawHyperbole({{2, 8}, {5, 8}, {5, 4}}, upper);
    // (2,8) to (5,8), then (5,8) to (5,4): the last vertex itself stays white.
    EXPECT_EQ(Drawn(upper), (std::set<std::pair<int, int>>{{2, 8}, {3, 8}, {4, 8}, {5, 8}, {5, 7}, {5, 6}, {5, 5}}));
    qimtra::DrawHyperbole({}, upper);
}

TEST(BenchPicture, TheChartsLoadAndLieAsTheWindowPlacesThem)
{
    BenchPicture upper, lower;
    ASSERT_TRUE(qimtra::ReloadCharts(upper, lower));
    ASSERT_EQ(upper.Pixels().width, 561);
    ASSERT_EQ(upper.Pixels().height, 281);
    ASSERT_EQ(lower.Pixels().width, 221);
    ASSERT_EQ(lower.Pixels().height, 210);
    upper.Line(300, 100, 301, 100, qimtra::RedPen);
    lower.Line(100, 100, 101, 100, qimtra::AquaPen);
    const platform::BitmapImage charts = qimtra::ChartsPicture(upper.Pixels(), lower.Pixels());
    ASSERT_EQ(charts.width, 561);
    ASSERT_EQ(charts.height, 465);
    const auto at = [&](int x, int y) { return charts.pixels[static_cast<size_t>(y) * 561 + x]; };
    EXPECT_EQ(at(300, 100), 0xFFFF0000u);
    EXPECT_EQ(at(100, 255 + 100), 0xFF00FFFFu);  // the lower chart from row 255
    EXPECT_EQ(at(218, 255), lower.Pixels().pixels[218]);  // it covers the upper one's corner
    EXPECT_EQ(at(400, 400), White);  // beside the lower chart, below the upper one
    // Reloading erases what was drawn.
    ASSERT_TRUE(qimtra::ReloadCharts(upper, lower));
    EXPECT_NE(upper.Pixels().pixels[100 * 561 + 300], 0xFFFF0000u);
}

}  // namespace
