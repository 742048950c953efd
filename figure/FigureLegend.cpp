// The legend under the title: one entry per temperature, then the spread's
// sweeps, tolerances and seed.
#include <algorithm>

#include <QFontMetricsF>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPainterPath>

#include "figure/FigureParts.h"
#include "figure/FigureStyle.h"

namespace qimtra::figure {

namespace {

// One swatch with its text. With band set, a translucent box goes behind the swatch's line, as the
// spread bands lie behind their curves.
struct Entry {
    QString text;
    QColor colour;
    bool band;
};

// Tolerances of 0 are left out, and the comma goes before every part but the first. With 20 runs,
// Bf 10, C 5, the others 0 and seed 7 the text is "spread of 20 sweeps: Bf ±10 %, C ±5 %, seed 7".
QString SpreadText(const FigureContent& c, size_t runs)
{
    const Tolerances& t = c.tolerances;
    QString text = QStringLiteral("spread of %1 sweeps:").arg(runs);
    const std::pair<const char*, int32_t> parts[] = {{"Bf", t.bf}, {"Br", t.br}, {"Is0", t.is0}, {"Vcb", t.vcb}, {"C", t.c}};
    bool any = false;
    for (const auto& [name, value] : parts)
        if (value != 0) {
            text += QStringLiteral("%1 %2 \u00b1%3 %").arg(any ? "," : "").arg(name).arg(value);
            any = true;
        }
    if (!any)
        text += QStringLiteral(" no tolerance");
    text += QStringLiteral(", seed %1").arg(c.seed);
    return text;
}

// A single temperature gets no entry, since the title already gives it. The index k picks the same
// colour here as for the curves of that series.
std::vector<Entry> Entries(const FigureContent& c, char16_t separator)
{
    std::vector<Entry> entries;
    if (c.series.size() > 1)
        for (size_t k = 0; k < c.series.size(); ++k)
            entries.push_back({Q(ShortText(c.series[k].Tempe, separator) + u" \u00b0C"), SeriesColour(k), false});
    // The stated count goes first: Plot fills spread with envelope runs, whose number need not be
    // that of the sweeps.
    const size_t runs = c.spreadSweeps > 0 ? static_cast<size_t>(c.spreadSweeps)
                        : c.series.empty() ? 0
                                           : c.series.front().spread.size();
    if (runs > 0)
        entries.push_back({SpreadText(c, runs), SeriesColour(0), true});
    return entries;
}

}  // namespace

void DrawLegend(FigureCanvas& canvas, const FigureLayout& l)
{
    const std::vector<Entry> entries = Entries(canvas.Content(), canvas.Separator());
    if (entries.empty())
        return;
    const double f = canvas.FontSize();
    const QFontMetricsF fm(canvas.Font());
    const double swatch = 1.8 * f, space = 1.2 * f;
    double total = 0.0;
    for (const Entry& e : entries)
        total += swatch + 0.4 * f + fm.horizontalAdvance(e.text) + space;
    // The total counts a space after the last entry too, so one is added back for centring: width
    // 1000, total 412 and space 12 start the row at 300 and end it at 700. A row too wide for the
    // canvas starts at f and runs over on the right.
    double x = std::max(f, (canvas.Size().width() - total + space) / 2.0);
    const double mid = l.subtitleTop + fm.height() / 2.0;
    for (const Entry& e : entries) {
        if (e.band) {
            auto* box = canvas.Scene().addRect(QRectF(x, mid - 0.4 * f, swatch, 0.8 * f), Qt::NoPen, BandColour(0));
            box->setZValue(20);
        }
        QPainterPath path;
        path.moveTo(x, mid);
        path.lineTo(x + swatch, mid);
        // Box and line share one Z value, so the order of adding them keeps the line on top.
        canvas.Scene().addPath(path, QPen(e.colour, std::max(1.5, f / 7.0)))->setZValue(20);
        x += swatch + 0.4 * f;
        x += canvas.Text(e.text, canvas.Font(), Qt::black, QPointF(x, mid), Qt::AlignLeft | Qt::AlignVCenter)
                 ->boundingRect()
                 .width();
        x += space;
    }
}

}  // namespace qimtra::figure
