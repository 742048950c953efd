#include "benchwindow/ChartScales.h"

#include <cmath>
#include <string>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "figure/FigureScale.h"
#include "testbench/TestBench.h"
#include "widgets/WindowText.h"

namespace qimtra {

namespace {

// Where the charts' ticks lie, in the upper chart's pixels (its bitmap and
// the sweep's scales): the common origin, the pixels per tick and the ticks.
constexpr int OriginX = 218;
constexpr int OriginY = 255;
constexpr int IcTick = 42, IcTicks = 6;     // 252 px for Ic max
constexpr int VceTick = 47, VceTicks = 7;   // 329 px for Vce max
constexpr int IbTick = 22, IbTicks = 6;     // 132 px for Ib max
constexpr double VbeFullScale = 1.6;        // V on 200 px below the origin
constexpr int VbePixels = 200, VbeTicks = 8;
constexpr int LowerTop = 255;               // the lower chart's top in the upper chart's pixels

const QColor kNumbers(0x30, 0x30, 0x30);

// "120", "240", ... "600 mA": tick k of `ticks` over `full` (SI), the unit after the last.
QString TickText(double full, int k, int ticks, std::u16string_view symbol, char16_t separator)
{
    const SiUnit unit = ChooseSiUnit(full);
    std::u16string text = ShortText(full * k / ticks * unit.factor, separator);
    if (k == ticks)
        text += u" " + unit.prefix + std::u16string(symbol);
    return Q(text);
}

}  // namespace

void DrawChartScales(QPainter& painter, QPoint charts, const BenchSettings& settings, char16_t separator)
{
    painter.save();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(kNumbers);
    const QFontMetrics metrics(font);
    const int x0 = charts.x() + OriginX;
    const int y0 = charts.y() + OriginY;
    const int textHeight = metrics.height();
    // Centred on a point, kept inside [low, high] across.
    auto across = [&](const QString& text, int x, int y, int low, int high) {
        const int width = metrics.horizontalAdvance(text);
        const int left = std::clamp(x - width / 2, low, high - width);
        painter.drawText(QRect(left, y, width, textHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    // Ic beside the upper chart's right edge.
    if (settings.IcMaxi > 0.0 && std::isfinite(settings.IcMaxi))
        for (int k = 1; k <= IcTicks; ++k)
            painter.drawText(QRect(charts.x() + 561 + 2, y0 - IcTick * k - textHeight / 2, ChartMargins.right - 2,
                                   textHeight),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             TickText(settings.IcMaxi, k, IcTicks, u"A", separator));
    // Vce and Ib above the upper chart, over their ticks.
    const int top = charts.y() - ChartMargins.top;
    const int right = charts.x() + 561 + ChartMargins.right;
    if (settings.VceMaxi > 0.0 && std::isfinite(settings.VceMaxi))
        for (int k = 1; k <= VceTicks; ++k)
            across(TickText(settings.VceMaxi, k, VceTicks, u"V", separator), x0 + VceTick * k, top, x0 + 4, right);
    if (settings.IbMaxi > 0.0 && std::isfinite(settings.IbMaxi))
        for (int k = 2; k <= IbTicks; k += 2)  // every other tick: 22 px hold no number
            across(TickText(settings.IbMaxi, k, IbTicks, u"A", separator), x0 - IbTick * k, top,
                   charts.x() - ChartMargins.left, x0 - 4);
    // Vbe beside the lower chart's left edge, 0.2 V a tick.
    for (int k = 1; k <= VbeTicks; ++k) {
        const int y = charts.y() + LowerTop + VbePixels * k / VbeTicks;
        painter.drawText(QRect(charts.x() - ChartMargins.left, y - textHeight / 2, ChartMargins.left - 3, textHeight),
                         Qt::AlignRight | Qt::AlignVCenter,
                         TickText(VbeFullScale, k, VbeTicks, u"V", separator));
    }
    painter.restore();
}

QImage ChartsWithScales(const QImage& upper, const QImage& lower, const BenchSettings& settings, char16_t separator)
{
    QImage image(ChartsWithMarginsSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QPoint charts(ChartMargins.left, ChartMargins.top);
    painter.drawImage(charts, upper);
    painter.drawImage(charts + QPoint(0, LowerTop), lower);
    DrawChartScales(painter, charts, settings, separator);
    return image;
}

}  // namespace qimtra
