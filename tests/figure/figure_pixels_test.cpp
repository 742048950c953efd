// The figure's pixels: close curves drawn as even strokes. The feedback
// quadrant's Vbe(Vce) curves of all base currents lie a pixel or two apart at
// small sizes; a curve cut into dashes left faint gaps that lined up across
// them as light stripes (moiré). Across the band of curves, every column of
// pixels holds about as much ink as its neighbours.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "figure/FigureFile.h"
#include "figure/FigureScene.h"
#include "platform/Text.h"
#include "tests/figure/FigureFixture.h"
#include "tests/support/TemporaryFolder.h"

namespace {

using namespace qimtra;

// The ink (255 - grey, summed) of each column of `area`.
std::vector<double> ColumnInk(const QImage& image, QRect area)
{
    std::vector<double> ink;
    for (int x = area.left(); x <= area.right(); ++x) {
        double sum = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            sum += 255 - qGray(image.pixel(x, y));
        ink.push_back(sum);
    }
    return ink;
}

// The rows of `frame` that the curves cross: from the first to the last row
// with ink in any of seven columns across the frame's middle.
QRect Band(const QImage& image, QRectF frame)
{
    int top = -1, bottom = -1;
    for (int k = 0; k < 7; ++k) {
        const int x = static_cast<int>(frame.left() + (0.35 + 0.05 * k) * frame.width());
        for (int y = static_cast<int>(frame.top()) + 3; y < static_cast<int>(frame.bottom()) - 3; ++y)
            if (qGray(image.pixel(x, y)) < 200) {
                top = top < 0 ? y : std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    return QRect(QPoint(static_cast<int>(frame.left() + 0.2 * frame.width()), top - 2),
                 QPoint(static_cast<int>(frame.left() + 0.8 * frame.width()), bottom + 2));
}

class FigurePixels : public ::testing::TestWithParam<QSize> {};

}  // namespace

TEST_P(FigurePixels, CloseCurvesAreEvenStrokesWithoutStripes)
{
    figuretest::EnsureApplication();
    const QSize size = GetParam();
    const FigureContent content = figuretest::ModelFigure();
    const std::string folder = qimtest::MakeTemporaryFolder("figure-pixels");
    const std::string file = folder + "/figure.png";
    std::string why;
    ASSERT_TRUE(WriteFigure(content, platform::FromUtf8(file), size.width(), size.height(), &why)) << why;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(file)));
    std::filesystem::remove_all(folder);
    const FigureScene layout(content, QSizeF(size));
    const QRect band = Band(image, layout.Frames().feedback);
    ASSERT_GT(band.height(), 6) << "the curves' band";

    // The grid's vertical lines add ink of their own: columns near them are left out.
    const std::vector<double> ink = ColumnInk(image, band);
    std::vector<double> sorted = ink;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    ASSERT_GT(median, 0.0);
    int light = 0;
    for (double column : ink)
        light += column < 0.8 * median;
    EXPECT_EQ(light, 0) << size.width() << "x" << size.height() << ": " << light << " of " << ink.size()
                        << " columns lighter than 80 % of the median";
}

INSTANTIATE_TEST_SUITE_P(Sizes, FigurePixels,
                         ::testing::Values(QSize(640, 480), QSize(800, 600), QSize(1280, 960), QSize(2400, 1800)));
