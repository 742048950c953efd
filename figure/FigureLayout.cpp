#include "figure/FigureLayout.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>

namespace qimtra::figure {

namespace {

void ComputeScales(const FigureContent& c, FigureLayout& l)
{
    const BenchSettings& s = c.settings;
    l.vce = Scale::Of(s.VceMaxi, 8, u"V");
    l.ic = Scale::Of(s.IcMaxi, 6, u"A");
    l.ib = Scale::Of(s.IbMaxi, 4, u"A");
    // Vbe has no setting: its scale takes the largest value any run reached.
    double vbeMax = 0.0;
    for (const TemperatureSeries& t : c.series) {
        auto look = [&](const SweepRun& run) {
            for (const SweepCurve& curve : run.curves)
                for (const CurvePoint& p : curve.points)
                    if (std::isfinite(p.vbe))
                        vbeMax = std::max(vbeMax, p.vbe);
        };
        look(t.nominal);
        for (const SweepRun& run : t.spread)
            look(run);
    }
    if (!(vbeMax > 0.0))
        vbeMax = 1.0;
    const AxisTicks rough = RoundTicks(vbeMax * 1.04, 4);
    l.vbe = Scale::Of(std::ceil(vbeMax * 1.04 / rough.step - 1e-9) * rough.step, 4, u"V");
}

void PlaceFrames(const FigureCanvas& canvas, FigureLayout& l)
{
    const FigureContent& c = canvas.Content();
    const double f = canvas.FontSize();
    const char16_t sep = canvas.Separator();
    const double W = canvas.Size().width(), H = canvas.Size().height();
    const QFontMetricsF fm(canvas.Font()), sm(canvas.SmallFont()), tm(canvas.TitleFont());
    const double margin = f;
    l.titleTop = margin;
    double y = l.titleTop + tm.height() * 1.25;
    l.subtitleTop = y;
    const bool subtitle = c.series.size() > 1 || std::any_of(c.series.begin(), c.series.end(), [](const auto& t) {
                              return !t.spread.empty();
                          });
    if (subtitle)
        y += fm.height() * 1.4;
    // Room above the plots for the Ic axis's name and the labels of curves
    // that leave the scale at the top.
    const double top = y + sm.height() * 2.4;

    // The labels of the output curves stand right of the plots.
    l.labelColumn = 0.0;
    for (const TemperatureSeries& t : c.series)
        for (const SweepCurve& curve : t.nominal.curves)
            l.labelColumn = std::max(l.labelColumn, sm.horizontalAdvance(Q(u"Ib = " + canvas.Number(curve.ibSet, l.ib))));
    l.labelColumn =
        std::max({l.labelColumn, fm.horizontalAdvance(Q(l.vce.Title(canvas.Name(u"Vce")))), 4.0 * f}) + 1.6 * f;
    const double right = W - margin - l.labelColumn;
    const double left = margin + fm.horizontalAdvance(Q(l.ib.Title(canvas.Name(u"Ib")))) + 0.6 * f;
    const double bottom = H - margin - fm.height() * 1.5;

    // The gaps between the quadrants hold the shared axes' numbers.
    double widest = 0.0;
    for (const Scale* s : {&l.ic, &l.vbe})
        for (double v : s->ticks.values)
            widest = std::max(widest, fm.horizontalAdvance(Q(FixedText(v, s->ticks.decimals, sep))));
    const double gapX = widest + 2.0 * f;
    const double gapY = fm.height() + 1.0 * f;

    // Whole pixels, so that the frames and grid lines of a PNG are sharp.
    const double x0 = std::round(left), y0 = std::round(top);
    const double width = std::max(std::round(right - x0 - gapX), 10.0);
    const double height = std::max(std::round(bottom - y0 - gapY), 10.0);
    const double leftW = std::round(width * 0.3), rightW = width - leftW;
    const double upperH = std::round(height * 0.62), lowerH = height - upperH;
    const double x1 = x0 + leftW + std::round(gapX), y1 = y0 + upperH + std::round(gapY);
    l.frames.transfer = QRectF(x0, y0, leftW, upperH);
    l.frames.output = QRectF(x1, y0, rightW, upperH);
    l.frames.input = QRectF(x0, y1, leftW, lowerH);
    l.frames.feedback = QRectF(x1, y1, rightW, lowerH);
}

}  // namespace

FigureLayout LayOut(const FigureCanvas& canvas)
{
    FigureLayout layout;
    ComputeScales(canvas.Content(), layout);
    PlaceFrames(canvas, layout);
    return layout;
}

}  // namespace qimtra::figure
