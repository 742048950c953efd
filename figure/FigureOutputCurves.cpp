// The output quadrant's curves Ic(Vce), one per base current and
// temperature, with their spread bands, a marker where a curve leaves the
// scale and a label per base current, kept apart from its neighbours.
#include <algorithm>

#include <QFontMetricsF>

#include "figure/FigureParts.h"
#include "figure/FigureStyle.h"

namespace qimtra::figure {

namespace {

struct Label {
    QString text;
    QColor colour;
    QPointF end;
    bool exited;
};

// Draws the curves; returns the labels of the first temperature's curves.
std::vector<Label> DrawCurves(FigureCanvas& canvas, const FigureLayout& l, Quadrant& output)
{
    const FigureContent& c = canvas.Content();
    const double IcMaxi = c.settings.IcMaxi;
    const double curveWidth = std::max(1.3, canvas.FontSize() / 8.0);
    std::vector<Label> labels;
    for (size_t t = 0; t < c.series.size(); ++t) {
        const TemperatureSeries& series = c.series[t];
        if (!series.spread.empty()) {
            std::vector<qimtra::Band> bands;
            for (size_t k = 0; k < series.nominal.curves.size(); ++k)
                bands.push_back(OutputBand(series, k));
            canvas.Bands(output, bands, BandColour(t));
        }
        for (const SweepCurve& curve : series.nominal.curves) {
            std::vector<XY> points;
            points.reserve(curve.points.size());
            // Near Vce = 0 the base drives a little current out of the collector:
            // the quadrant shows Ic from 0 up, so that stretch runs along its axis.
            for (const CurvePoint& p : curve.points)
                points.push_back({p.vce, std::max(p.ic, 0.0)});
            const ClippedCurve clipped = ClipToScale(points, IcMaxi);
            if (clipped.points.empty())
                continue;
            canvas.Line(output, clipped.points, QPen(SeriesColour(t), curveWidth));
            const XY end = clipped.exit ? *clipped.exit : clipped.points.back();
            if (clipped.exit)
                canvas.Marker(output.Map(end.x, end.y), SeriesColour(t));
            // Each base current is labelled once, on the first temperature's curves.
            if (t == 0)
                labels.push_back({Q(u"Ib = " + canvas.Number(curve.ibSet, l.ib)), SeriesColour(t),
                                  output.Map(end.x, end.y), clipped.exit.has_value()});
        }
    }
    return labels;
}

void PlaceLabels(FigureCanvas& canvas, const FigureLayout& l, const Quadrant& output, const std::vector<Label>& labels)
{
    const double f = canvas.FontSize();
    const QFont& small = canvas.SmallFont();
    const QFontMetricsF sm(small);
    const QRectF& fr = output.frame;
    const double h = sm.height();
    // Curves that end at the right edge, and those that leave the scale near
    // it: labels in the column right of the quadrant, the latter at its top in
    // the order they leave (the strongest first).
    const double apex = 0.65 * f;  // the marker's tip above the edge
    std::vector<double> wanted;
    std::vector<size_t> right, top;
    for (size_t k = 0; k < labels.size(); ++k)
        (labels[k].exited && labels[k].end.x() < fr.left() + 0.8 * fr.width() ? top : right).push_back(k);
    for (size_t k : right)
        wanted.push_back(labels[k].exited ? fr.top() - (fr.right() - labels[k].end.x()) : labels[k].end.y());
    const std::vector<double> rows = SpreadLabels(wanted, h * 1.02, fr.top() + h / 2.0, fr.bottom() - h * 0.3);
    const double x = fr.right() + 0.9 * f;
    for (size_t r = 0; r < right.size(); ++r) {
        const Label& label = labels[right[r]];
        const QPointF at(x, rows[r]);
        canvas.Leader(label.exited ? label.end - QPointF(0.0, apex) : label.end, at - QPointF(0.2 * f, 0.0),
                      label.colour);
        canvas.Text(label.text, small, label.colour, at, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Curves that leave the scale: labels above the top edge, over their markers.
    wanted.clear();
    std::vector<double> widths;
    for (size_t k : top) {
        wanted.push_back(labels[k].end.x());
        widths.push_back(sm.horizontalAdvance(labels[k].text));
    }
    const double widest = widths.empty() ? 0.0 : *std::max_element(widths.begin(), widths.end());
    const std::vector<double> columns =
        SpreadLabels(wanted, widest + 0.6 * f, fr.left() + widest / 2.0, fr.right() + l.labelColumn - widest / 2.0);
    for (size_t r = 0; r < top.size(); ++r) {
        const Label& label = labels[top[r]];
        const QPointF at(columns[r], fr.top() - 1.2 * f);
        canvas.Leader(label.end - QPointF(0.0, apex), at + QPointF(0.0, 0.05 * f), label.colour);
        canvas.Text(label.text, small, label.colour, at, Qt::AlignHCenter | Qt::AlignBottom);
    }
}

}  // namespace

void DrawOutputCurves(FigureCanvas& canvas, const FigureLayout& layout, Quadrant& output)
{
    PlaceLabels(canvas, layout, output, DrawCurves(canvas, layout, output));
}

}  // namespace qimtra::figure
