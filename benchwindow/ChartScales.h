// The numbers of the test bench's two charts: each tick of the Ic, Vce, Ib and
// Vbe axes labelled with its value (an SI prefix, the unit after the last),
// drawn in margins around the charts so that the charts' own pixels stay as
// they are. Ic beside the right edge of the upper chart, Vce and Ib above it,
// Vbe beside the left edge of the lower chart.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

class QPainter;

namespace qimtra {

struct BenchSettings;

// Pixels around the charts (561 x 465 as the window places them) that hold the numbers.
struct ScaleMargins {
    int left, top, right;
};
inline constexpr ScaleMargins ChartMargins{36, 14, 48};
// The charts with their margins.
inline constexpr QSize ChartsWithMarginsSize{ChartMargins.left + 561 + ChartMargins.right, ChartMargins.top + 465};

// Draws the numbers of the axes whose full scale `settings` gives (an axis at
// 0 gets none) for charts whose upper one has its top left corner at `charts`.
void DrawChartScales(QPainter& painter, QPoint charts, const BenchSettings& settings, char16_t decimalSeparator);

// The two chart pictures as the window places them (the lower one over the
// upper one's lower left corner), inside their margins with the numbers.
QImage ChartsWithScales(const QImage& upper, const QImage& lower, const BenchSettings& settings,
                        char16_t decimalSeparator);

}  // namespace qimtra
