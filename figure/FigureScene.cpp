/*
 * Builds the four quadrants of a curve-tracer figure as items of one QGraphicsScene. The
 * constructor runs a Builder whose steps depend on their order: the scales, then the layout, which
 * measures texts made with those scales, then the quadrants, then the drawing. Each quadrant is a
 * transparent QChart over the whole scene with its plot area in one frame. Curves enter the charts
 * as series in display units, while bands, markers and texts are scene items placed by
 * Quadrant::Map, so both ways must agree on frame and scale. Z values set the stack: bands under
 * the charts, frames over them, then leaders, texts and markers.
 */
#include "figure/FigureScene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPainterPath>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>

#include "figure/FigureGeometry.h"
#include "figure/FigureScale.h"

namespace qimtra {

namespace {

QString Q(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

// One colour per temperature, apart in hue and in lightness.
const QColor kPalette[] = {QColor(0x1f, 0x4e, 0xa8), QColor(0xc6, 0x28, 0x28), QColor(0x2e, 0x8b, 0x2e),
                           QColor(0xe0, 0x7b, 0x00), QColor(0x7b, 0x3f, 0xa6), QColor(0x00, 0x8b, 0x8b),
                           QColor(0x8b, 0x5a, 0x2b), QColor(0xd0, 0x3c, 0x96)};
const QColor kLimit(0xa0, 0x00, 0x00);
// The fourth number is the alpha, 34 of 255, which lets the grid show through the shading.
const QColor kOutside(0xd0, 0x00, 0x00, 0x22);
const QColor kGrid(0xd8, 0xd8, 0xd8);
const QColor kFrame(0x60, 0x60, 0x60);
const QColor kCaption(0x50, 0x50, 0x50);

// Colours repeat after eight temperatures: the ninth (k = 8) has the first one's colour again.
QColor SeriesColour(size_t k) { return kPalette[k % std::size(kPalette)]; }

QColor BandColour(size_t k)
{
    QColor c = SeriesColour(k);
    c.setAlpha(0x38);
    return c;
}

// The axes' numbers: SI in, display units out.
struct Scale {
    SiUnit unit;
    AxisTicks ticks;
    double top = 1.0;  // display units
    std::u16string symbol;

    static Scale Of(double topSi, int intervals, std::u16string symbol)
    {
        Scale s;
        s.unit = ChooseSiUnit(topSi);
        // A top that is zero, negative or not finite becomes 1, so Map has no zero to divide by. A
        // top of 0.1 A is shown in mA: factor 1000, top 100, and with 6 intervals a tick every 20.
        s.top = topSi > 0.0 && std::isfinite(topSi) ? topSi * s.unit.factor : 1.0;
        s.ticks = RoundTicks(s.top, intervals);
        s.symbol = std::move(symbol);
        return s;
    }
    double Display(double si) const { return si * unit.factor; }
    std::u16string Title(std::u16string_view name) const
    {
        return std::u16string(name) + u" (" + unit.prefix + symbol + u")";
    }
};

// A quadrant: its chart, plot area and the two scales, x along and y up
// (or the other way where reversed).
struct Quadrant {
    // The scene owns the chart, and the chart owns its axes; these pointers only refer to them.
    QChart* chart = nullptr;
    QCategoryAxis* xAxis = nullptr;
    QCategoryAxis* yAxis = nullptr;
    QRectF frame;
    const Scale* x = nullptr;
    const Scale* y = nullptr;
    bool reverseX = false;
    bool reverseY = false;

    // Scene point of a value pair in SI.
    QPointF Map(double xSi, double ySi) const
    {
        // u and v are fractions of the scale. With a frame 400 wide starting at 100 and a top of
        // 20 V, 5 V gives u = 0.25 and x = 200, or 400 when reversed. Values off the scale are not
        // clamped and land outside the frame.
        double u = x->Display(xSi) / x->top;
        double v = y->Display(ySi) / y->top;
        if (reverseX)
            u = 1.0 - u;
        // Scene y grows downwards, so it is the axis that is not reversed that needs flipping.
        if (!reverseY)
            v = 1.0 - v;
        return {frame.left() + u * frame.width(), frame.top() + v * frame.height()};
    }
};

QFont FigureFont(double pixels, bool bold = false)
{
    QFont font;
    // Latin, Greek and Cyrillic from DejaVu; Arabic, Hebrew, Devanagari and
    // the CJK scripts from Noto by the font system's fallback.
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Arabic"),
                      QStringLiteral("Noto Sans CJK SC")});
    // Sized in pixels, not points, so that the text follows the figure's size and not the device's
    // resolution. QFont takes no size below 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setBold(bold);
    return font;
}

// Draws one figure into a scene it does not own. It keeps references to the content and the scene,
// so both must outlive it, and Build is meant to run once: a second call would add everything
// again.
class Builder {
public:
    // f_ is the smaller of width / 92 and height / 68, rounded and held within 8 to 48: 1840 x
    // 1360 gives 20, and 640 x 480 gives 7, raised to 8. The fonts are made from f_, so it must
    // stay declared before them, as members are initialised in the order of declaration.
    Builder(const FigureContent& content, QGraphicsScene& scene, QSizeF size)
        : c_(content), scene_(scene), size_(size), f_(std::clamp(std::round(std::min(size.width() / 92.0,
                                                                                     size.height() / 68.0)),
                                                                 8.0, 48.0)),
          font_(FigureFont(f_)), small_(FigureFont(f_ * 0.86)), title_(FigureFont(f_ * 1.3, true))
    {
        sep_ = c_.texts.decimalSeparator;
        // The direction is judged from two of the figure's wordings, not from the part name or the
        // numbers, which say nothing about the language.
        rightToLeft_ = Q(c_.texts.transistor + c_.texts.temperature).isRightToLeft();
    }

    FigureFrames Build();

private:
    void ComputeScales();
    void Layout();
    Quadrant MakeQuadrant(QRectF frame, const Scale& x, const Scale& y, bool reverseX, bool reverseY,
                          Qt::Alignment xSide, Qt::Alignment ySide, bool xLabels, bool yLabels);
    QCategoryAxis* MakeAxis(const Scale& scale, bool reverse, bool labels);
    QLineSeries* Line(Quadrant& q, const std::vector<XY>& points, QPen pen);
    void Area(Quadrant& q, const std::vector<XY>& upper, const std::vector<XY>& lower, QColor fill);
    void Bands(const Quadrant& q, const std::vector<qimtra::Band>& bands, QColor fill);
    QGraphicsSimpleTextItem* Text(const QString& text, const QFont& font, QColor colour, QPointF anchor,
                                  Qt::Alignment align);
    // A small text on a light box, readable over the curves.
    QGraphicsSimpleTextItem* BackedText(const QString& text, QColor colour, QPointF anchor, Qt::Alignment align);
    void Marker(QPointF at, QColor colour);
    void Leader(QPointF from, QPointF to, QColor colour);

    void DrawTitle();
    void DrawAxisTitles();
    void DrawSafeArea();
    void DrawOutput();
    void DrawTransferAndInput();
    void DrawFeedback();

    // Numbers with their units, names and symbols inside a right-to-left
    // text keep their own order: isolated as left-to-right runs.
    std::u16string Ltr(const std::u16string& text) const
    {
        // U+2066 opens the isolate and U+2069 closes it; they must stay a pair, or the rest of the
        // line is reordered too.
        return rightToLeft_ ? u"\u2066" + text + u"\u2069" : text;
    }
    // A PNP's currents and voltages are negative; the charts show their magnitudes.
    std::u16string Name(std::u16string_view symbol) const
    {
        return (c_.pnp ? u"\u2212" : u"") + std::u16string(symbol);
    }
    std::u16string Number(double si, const Scale& s) const { return QuantityText(si, s.unit, s.symbol, sep_); }

    const FigureContent& c_;
    QGraphicsScene& scene_;
    QSizeF size_;
    double f_;  // the base font's pixel size; every distance follows it
    QFont font_, small_, title_;
    char16_t sep_ = u'.';
    bool rightToLeft_ = false;  // the language's texts run from right to left

    // The quadrants below hold pointers to these scales, so a copied or moved Builder would have
    // quadrants that point into the old one.
    Scale vce_, ic_, ib_, vbe_;
    double titleTop_ = 0.0, subtitleTop_ = 0.0;
    double labelColumn_ = 0.0;
    FigureFrames frames_;
    Quadrant output_, transfer_, input_, feedback_;
};

void Builder::ComputeScales()
{
    const SweepScales& s = c_.scales;
    vce_ = Scale::Of(s.vceMax, 8, u"V");
    ic_ = Scale::Of(s.icMax, 6, u"A");
    ib_ = Scale::Of(s.ibMax, 4, u"A");
    // Vbe has no setting: its scale takes the largest value any run reached.
    double vbeMax = 0.0;
    for (const TemperatureSeries& t : c_.series) {
        // The spread runs count as well as the nominal one, so that their bands also fit on the
        // scale.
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
    // Leaves 4 % of headroom, then rounds up to a whole step so that the axis ends on a tick. A
    // largest Vbe of 0.7 V becomes 0.728, the step is 0.2 and the top 0.8 V, shown as 800 mV. The
    // 1e-9 keeps an exact multiple from rising by another step.
    const AxisTicks rough = RoundTicks(vbeMax * 1.04, 4);
    vbe_ = Scale::Of(std::ceil(vbeMax * 1.04 / rough.step - 1e-9) * rough.step, 4, u"V");
}

void Builder::Layout()
{
    // Works inwards from the edges: title and legend take the top, the Ib title the left and the
    // label column the right. What remains is shared out among the quadrants. The text widths
    // depend on the scales, so ComputeScales must have run.
    const double W = size_.width(), H = size_.height();
    const QFontMetricsF fm(font_), sm(small_), tm(title_);
    const double margin = f_;
    titleTop_ = margin;
    double y = titleTop_ + tm.height() * 1.25;
    subtitleTop_ = y;
    // A single temperature without a spread is described fully by the title, so no row is reserved
    // for a legend.
    const bool subtitle = c_.series.size() > 1 || std::any_of(c_.series.begin(), c_.series.end(), [](const auto& t) {
                              return !t.spread.empty();
                          });
    if (subtitle)
        y += fm.height() * 1.4;
    // Room above the plots for the Ic axis's name and the labels of curves
    // that leave the scale at the top.
    const double top = y + sm.height() * 2.4;

    // The labels of the output curves stand right of the plots.
    labelColumn_ = 0.0;
    // Measured with the same wording and font that DrawOutput uses for these labels; a change
    // there must be made here too.
    for (const TemperatureSeries& t : c_.series)
        for (const SweepCurve& curve : t.nominal.curves)
            labelColumn_ = std::max(labelColumn_, sm.horizontalAdvance(Q(u"Ib = " + Number(curve.ib, ib_))));
    // The Vce title stands in this column as well. The extra 1.6 f_ covers the gap before it,
    // which DrawAxisTitles sets to 4 x 0.4 f_.
    labelColumn_ = std::max({labelColumn_, fm.horizontalAdvance(Q(vce_.Title(Name(u"Vce")))), 4.0 * f_}) + 1.6 * f_;
    const double right = W - margin - labelColumn_;
    const double left = margin + fm.horizontalAdvance(Q(ib_.Title(Name(u"Ib")))) + 0.6 * f_;
    const double bottom = H - margin - fm.height() * 1.5;

    // The gaps between the quadrants hold the shared axes' numbers.
    double widest = 0.0;
    for (const Scale* s : {&ic_, &vbe_})
        for (double v : s->ticks.values)
            widest = std::max(widest, fm.horizontalAdvance(Q(FixedText(v, s->ticks.decimals, sep_))));
    // The Ic and Vbe numbers stand between the left and right quadrants, so the widest of them
    // sets this gap. The gap between the rows holds one line of Vce and Ib numbers.
    const double gapX = widest + 2.0 * f_;
    const double gapY = fm.height() + 1.0 * f_;

    // Whole pixels, so that the frames and grid lines of a PNG are sharp.
    const double x0 = std::round(left), y0 = std::round(top);
    // The floor of 10 keeps the frames from turning inside out when the texts use up nearly all
    // the room.
    const double width = std::max(std::round(right - x0 - gapX), 10.0);
    const double height = std::max(std::round(bottom - y0 - gapY), 10.0);
    // The second part is what the first leaves, so rounding loses no pixel: 1001 splits into 300
    // and 701.
    const double leftW = std::round(width * 0.3), rightW = width - leftW;
    const double upperH = std::round(height * 0.62), lowerH = height - upperH;
    const double x1 = x0 + leftW + std::round(gapX), y1 = y0 + upperH + std::round(gapY);
    // Neighbours share their edges exactly: the same top and height across a row, the same left
    // and width down a column. This is what lets one row of numbers serve two quadrants.
    frames_.transfer = QRectF(x0, y0, leftW, upperH);
    frames_.output = QRectF(x1, y0, rightW, upperH);
    frames_.input = QRectF(x0, y1, leftW, lowerH);
    frames_.feedback = QRectF(x1, y1, rightW, lowerH);
}

QCategoryAxis* Builder::MakeAxis(const Scale& scale, bool reverse, bool labels)
{
    // A category axis takes a ready text for each tick, so the numbers come from FixedText with
    // the figure's own decimal separator. Categories must be appended in rising order and with
    // distinct texts, which the tick values and their decimals provide.
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The first label stands at 0, the end of a category that starts below it.
    axis->setStartValue(-scale.top * 1e-6);
    for (double v : scale.ticks.values)
        axis->append(Q(FixedText(v, scale.ticks.decimals, sep_)), v);
    // Starts at 0 and so hides the sliver of the first category below it. The top need not be a
    // tick: with a top of 9 and steps of 2.5, the last label is 7.5.
    axis->setRange(0.0, scale.top);
    axis->setReverse(reverse);
    axis->setLabelsFont(font_);
    axis->setLabelsVisible(labels);
    axis->setLabelsColor(Qt::black);
    axis->setLinePen(QPen(kFrame, 1.0));
    axis->setGridLinePen(QPen(kGrid, 1.0));
    axis->setTitleVisible(false);
    return axis;
}

Quadrant Builder::MakeQuadrant(QRectF frame, const Scale& x, const Scale& y, bool reverseX, bool reverseY,
                               Qt::Alignment xSide, Qt::Alignment ySide, bool xLabels, bool yLabels)
{
    Quadrant q;
    q.frame = frame;
    // The addresses are kept, so the arguments must be the Builder's own scales and not
    // temporaries.
    q.x = &x;
    q.y = &y;
    q.reverseX = reverseX;
    q.reverseY = reverseY;
    q.chart = new QChart;
    q.chart->setAnimationOptions(QChart::NoAnimation);
    q.chart->setBackgroundVisible(false);
    q.chart->setDropShadowEnabled(false);
    q.chart->legend()->hide();
    q.chart->setMargins(QMargins(0, 0, 0, 0));
    // The charts overlap (each spans the figure, its plot area one quadrant),
    // so none paints a background; the frames are drawn above them.
    q.chart->setPlotAreaBackgroundVisible(false);
    scene_.addItem(q.chart);
    // At 15 the frame covers the ends of the curves in the charts, which stay at 0, but lies under
    // leaders, texts and markers.
    scene_.addRect(frame, QPen(kFrame, 1.0), Qt::NoBrush)->setZValue(15);
    q.chart->setGeometry(QRectF(QPointF(0, 0), size_));
    // Setting the plot area by hand stops Qt Charts from working out its own from the label sizes.
    // Map relies on it being exactly `frame`.
    q.chart->setPlotArea(frame);
    q.xAxis = MakeAxis(x, reverseX, xLabels);
    q.yAxis = MakeAxis(y, reverseY, yLabels);
    // The chart takes ownership of the axes. They must be added before Line or Area attaches a
    // series to them.
    q.chart->addAxis(q.xAxis, xSide);
    q.chart->addAxis(q.yAxis, ySide);
    return q;
}

QLineSeries* Builder::Line(Quadrant& q, const std::vector<XY>& points, QPen pen)
{
    auto* series = new QLineSeries;
    QList<QPointF> list;
    list.reserve(static_cast<qsizetype>(points.size()));
    for (const XY& p : points)
        list.append(QPointF(q.x->Display(p.x), q.y->Display(p.y)));
    // Hands over the points in one go; appending them one by one would signal a change for each.
    series->replace(list);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    // A dash pattern without gaps is still a solid line, but Qt Charts then
    // draws the curve as one path rather than one line per segment: an SVG or
    // PDF a third of the size, each curve one element.
    if (pen.style() == Qt::SolidLine)
        pen.setDashPattern({1.0, 0.0});
    series->setPen(pen);
    // The series must belong to the chart before it can be attached to the chart's axes. Without
    // the attachment it would not follow their range or their reversal. The chart owns it from
    // here on.
    q.chart->addSeries(series);
    series->attachAxis(q.xAxis);
    series->attachAxis(q.yAxis);
    return series;
}

void Builder::Area(Quadrant& q, const std::vector<XY>& upper, const std::vector<XY>& lower, QColor fill)
{
    // The area owns its two edges (a QAreaSeries does not take them itself).
    auto* area = new QAreaSeries;
    // Making the area their parent has both edges deleted along with it.
    auto* up = new QLineSeries(area);
    auto* low = new QLineSeries(area);
    // Far beyond the scale a value only makes the polygon huge; the plot clips it.
    auto clamp = [&](double display, const Scale& s) { return std::clamp(display, -0.5 * s.top, 1.5 * s.top); };
    // Only y is clamped: with a top of 100, values are held between -50 and 150. Both bounds lie
    // off the plot, so the visible shape is not changed by them.
    for (const XY& p : upper)
        up->append(q.x->Display(p.x), clamp(q.y->Display(p.y), *q.y));
    for (const XY& p : lower)
        low->append(q.x->Display(p.x), clamp(q.y->Display(p.y), *q.y));
    area->setUpperSeries(up);
    area->setLowerSeries(low);
    area->setPen(Qt::NoPen);
    area->setBrush(fill);
    q.chart->addSeries(area);
    area->attachAxis(q.xAxis);
    area->attachAxis(q.yAxis);
}

void Builder::Bands(const Quadrant& q, const std::vector<qimtra::Band>& bands, QColor fill)
{
    // One path for all the bands of a series, filled once: where neighbouring
    // bands overlap the tint stays as light as elsewhere.
    QPainterPath path;
    // The default odd-even rule would leave holes where two bands overlap. The winding rule fills
    // them as long as the rings turn the same way, which BandOutline provides by running along
    // each upper edge first.
    path.setFillRule(Qt::WindingFill);
    // The bands are in SI units, so the tops are converted back for clipping: 100 mA with factor
    // 1000 is 0.1 A.
    const double xTop = q.x->top / q.x->unit.factor, yTop = q.y->top / q.y->unit.factor;
    for (const qimtra::Band& band : bands) {
        // A single point encloses no area, and neither do fewer than three corners after clipping.
        if (band.x.size() < 2)
            continue;
        const std::vector<XY> inside = ClipPolygon(BandOutline(band), 0.0, xTop, 0.0, yTop);
        if (inside.size() < 3)
            continue;
        path.moveTo(q.Map(inside.front().x, inside.front().y));
        for (size_t k = 1; k < inside.size(); ++k)
            path.lineTo(q.Map(inside[k].x, inside[k].y));
        path.closeSubpath();
    }
    if (path.isEmpty())
        return;
    auto* item = scene_.addPath(path, Qt::NoPen, fill);
    item->setZValue(-1);  // under the charts: their grid and curves stand on it
}

QGraphicsSimpleTextItem* Builder::Text(const QString& text, const QFont& font, QColor colour, QPointF anchor,
                                       Qt::Alignment align)
{
    auto* item = scene_.addSimpleText(text, font);
    item->setBrush(colour);
    // The alignment names the side of the text that touches the anchor. For a box 40 wide and an
    // anchor at x = 100, AlignRight puts the left edge at 60, AlignHCenter at 80 and AlignLeft at
    // 100.
    const QRectF box = item->boundingRect();
    double x = anchor.x(), y = anchor.y();
    if (align & Qt::AlignRight)
        x -= box.width();
    else if (align & Qt::AlignHCenter)
        x -= box.width() / 2.0;
    if (align & Qt::AlignBottom)
        y -= box.height();
    else if (align & Qt::AlignVCenter)
        y -= box.height() / 2.0;
    item->setPos(x, y);
    item->setZValue(20);
    return item;
}

QGraphicsSimpleTextItem* Builder::BackedText(const QString& text, QColor colour, QPointF anchor, Qt::Alignment align)
{
    QGraphicsSimpleTextItem* item = Text(text, small_, colour, anchor, align);
    const QRectF box = item->sceneBoundingRect().adjusted(-0.2 * f_, 0.0, 0.2 * f_, 0.0);
    auto* back = scene_.addRect(box, Qt::NoPen, QColor(255, 255, 255, 0xd0));
    // Half a step under its own text, at 19.5, but still over the leaders at 19 and the curves.
    back->setZValue(item->zValue() - 0.5);
    return item;
}

void Builder::Marker(QPointF at, QColor colour)
{
    // A small triangle pointing up, standing on the top edge where the curve
    // leaves the scale.
    const double s = 0.42 * f_;
    QPainterPath path;
    path.moveTo(at.x() - s, at.y());
    path.lineTo(at.x() + s, at.y());
    path.lineTo(at.x(), at.y() - 1.5 * s);
    path.closeSubpath();
    auto* item = scene_.addPath(path, QPen(colour, 1.0), QBrush(colour));
    item->setZValue(21);
}

void Builder::Leader(QPointF from, QPointF to, QColor colour)
{
    QPainterPath path;
    path.moveTo(from);
    path.lineTo(to);
    QColor c = colour;
    c.setAlpha(0x90);
    auto* item = scene_.addPath(path, QPen(c, 0.8));
    // Under the texts and markers, so a leader that crosses another label does not strike it out.
    item->setZValue(19);
}

void Builder::DrawTitle()
{
    const std::u16string type = c_.pnp ? u"PNP" : u"NPN";
    std::u16string temperatures;
    for (size_t k = 0; k < c_.series.size(); ++k) {
        if (k > 0)
            temperatures += u", ";
        temperatures += ShortText(c_.series[k].temperature, sep_);
    }
    // Part name, temperatures and step are each isolated as a whole, units included; the wordings
    // around them stay outside and follow the direction of their language.
    std::u16string title = c_.texts.transistor + u" " + Ltr(c_.partName + u" " + type) + u" \u2014 " +
                           c_.texts.temperature + u" " + Ltr(temperatures + u" \u00b0C") + u" \u2014 " +
                           c_.texts.ibStep + u" " + Ltr(Number(c_.scales.ibStep, ib_));
    Text(Q(title), title_, Qt::black, QPointF(size_.width() / 2.0, titleTop_), Qt::AlignHCenter | Qt::AlignTop);

    // One legend entry per temperature, then the spread's description.
    struct Entry {
        QString text;
        QColor colour;
        bool band;
    };
    std::vector<Entry> entries;
    // One temperature needs no entry, since the title already names it.
    if (c_.series.size() > 1)
        for (size_t k = 0; k < c_.series.size(); ++k)
            entries.push_back({Q(ShortText(c_.series[k].temperature, sep_) + u" \u00b0C"), SeriesColour(k), false});
    // The stated number of sweeps comes first, because a spread folded by SpreadEnvelope holds two
    // runs however many went into it. The size of the spread serves only when no number is given.
    const size_t runs = c_.spreadSweeps > 0 ? static_cast<size_t>(c_.spreadSweeps)
                        : c_.series.empty()  ? 0
                                             : c_.series.front().spread.size();
    if (runs > 0) {
        const Tolerances& t = c_.tolerances;
        QString text = QStringLiteral("spread of %1 sweeps:").arg(runs);
        const std::pair<const char*, int32_t> parts[] = {
            {"Bf", t.bf}, {"Br", t.br}, {"Is0", t.is0}, {"Vcb", t.vcb}, {"C", t.c}};
        bool any = false;
        for (const auto& [name, value] : parts)
            if (value != 0) {
                // Tolerances of zero are left out, and the comma goes before each part but the
                // first. With 200 sweeps, bf 20, vcb 10 and seed 7 the text reads "spread of 200
                // sweeps: Bf ±20 %, Vcb ±10 %, seed 7".
                text += QStringLiteral("%1 %2 \u00b1%3 %").arg(any ? "," : "").arg(name).arg(value);
                any = true;
            }
        if (!any)
            text += QStringLiteral(" no tolerance");
        text += QStringLiteral(", seed %1").arg(c_.seed);
        entries.push_back({text, SeriesColour(0), true});
    }
    if (entries.empty())
        return;
    const QFontMetricsF fm(font_);
    const double swatch = 1.8 * f_, space = 1.2 * f_;
    double total = 0.0;
    for (const Entry& e : entries)
        total += swatch + 0.4 * f_ + fm.horizontalAdvance(e.text) + space;
    // `total` includes a space after the last entry that nobody sees, so it is added back to
    // centre the row. A row too wide for the figure starts at the left margin instead of before
    // it.
    double x = std::max(f_, (size_.width() - total + space) / 2.0);
    const double mid = subtitleTop_ + fm.height() / 2.0;
    for (const Entry& e : entries) {
        // The spread's swatch is the tinted box with the nominal line through it, just as a band
        // and its curve look in the charts.
        if (e.band) {
            auto* box = scene_.addRect(QRectF(x, mid - 0.4 * f_, swatch, 0.8 * f_), Qt::NoPen, BandColour(0));
            box->setZValue(20);
        }
        QPainterPath path;
        path.moveTo(x, mid);
        path.lineTo(x + swatch, mid);
        scene_.addPath(path, QPen(e.colour, std::max(1.5, f_ / 7.0)))->setZValue(20);
        x += swatch + 0.4 * f_;
        // Moves on by the width of the text as drawn, so the next swatch cannot run into it.
        x += Text(e.text, font_, Qt::black, QPointF(x, mid), Qt::AlignLeft | Qt::AlignVCenter)->boundingRect().width();
        x += space;
    }
}

void Builder::DrawAxisTitles()
{
    const FigureFrames& fr = frames_;
    const double gap = 0.4 * f_;
    // At the ends of the axes, as on a curve tracer's screen.
    Text(Q(ic_.Title(Name(u"Ic"))), font_, Qt::black, QPointF(fr.output.left() - gap, fr.output.top() - gap),
         Qt::AlignRight | Qt::AlignBottom);
    // The middle of the gap between the two rows, level with the Vce and Ib numbers that stand
    // there.
    const double rowY = (fr.output.bottom() + fr.feedback.top()) / 2.0;
    Text(Q(vce_.Title(Name(u"Vce"))), font_, Qt::black, QPointF(fr.output.right() + 4 * gap, rowY),
         Qt::AlignLeft | Qt::AlignVCenter);
    Text(Q(ib_.Title(Name(u"Ib"))), font_, Qt::black, QPointF(fr.transfer.left() - 2 * gap, rowY),
         Qt::AlignRight | Qt::AlignVCenter);
    Text(Q(vbe_.Title(Name(u"Vbe"))), font_, Qt::black, QPointF(fr.input.right() + gap, fr.input.bottom() + gap),
         Qt::AlignLeft | Qt::AlignTop);

    // Both left quadrants are drawn at this one Vce, so their captions share the text. The wording
    // stays outside the isolate and keeps the direction of its language.
    const std::u16string typical = c_.texts.vceTyp + u" " + Ltr(u"= " + Number(c_.scales.vceTyp, vce_));
    Text(Q(Ltr(u"Ic(Ib),") + u" " + typical), small_, kCaption, fr.transfer.topLeft() + QPointF(gap, gap),
         Qt::AlignLeft | Qt::AlignTop);
    Text(Q(Ltr(u"Vbe(Ib),") + u" " + typical), small_, kCaption, fr.input.bottomLeft() + QPointF(gap, -gap),
         Qt::AlignLeft | Qt::AlignBottom);
    Text(QStringLiteral("Vbe(Vce)"), small_, kCaption, fr.feedback.bottomRight() + QPointF(-gap, -gap),
         Qt::AlignRight | Qt::AlignBottom);
}

void Builder::DrawSafeArea()
{
    const SafeArea& a = c_.safeArea;
    const double vceMax = c_.scales.vceMax, icMax = c_.scales.icMax;
    // Limits of 0 or less are not rated; with none rated there is nothing to shade or draw.
    if (!(a.pMax > 0.0) && !(a.icLimit > 0.0) && !(a.vceLimit > 0.0))
        return;
    // Shade what lies above the allowed current and beyond the voltage limit.
    std::vector<XY> edge = SafeAreaEdge(a, vceMax, icMax, 200);
    if (!edge.empty()) {
        // The edge ends at the voltage limit if that lies on the chart. Dropping to 0 there shades
        // the full height beyond it: a limit of 40 V on a 50 V chart adds (40, 0) and (50, 0).
        const double end = edge.back().x;
        if (end < vceMax) {
            edge.push_back({end, 0.0});
            edge.push_back({vceMax, 0.0});
        }
        // Fills from the edge up to the top of the chart. Where the edge is capped at icMax the
        // two lines meet and nothing is shaded.
        Area(output_, {{0.0, icMax}, {vceMax, icMax}}, edge, kOutside);
    }
    QPen pen(kLimit, std::max(1.2, f_ / 9.0), Qt::DashLine);
    const double gap = 0.35 * f_;
    if (a.pMax > 0.0) {
        const std::vector<XY> hyperbola = PowerHyperbola(a.pMax, vceMax, icMax, 160);
        if (!hyperbola.empty()) {
            Line(output_, hyperbola, pen);
            // No axis shows watts, so the power chooses its own prefix: 0.5 W reads "500 mW". The
            // label sits to the upper left of the curve's right end, which keeps it inside the
            // frame.
            BackedText(Q(u"P max " + QuantityText(a.pMax, ChooseSiUnit(a.pMax), u"W", sep_)), kLimit,
                 output_.Map(hyperbola.back().x, hyperbola.back().y) + QPointF(-gap, -gap),
                 Qt::AlignRight | Qt::AlignBottom);
        }
    }
    // A limit beyond the scale gets neither line nor label, as both would fall outside the frame.
    if (a.icLimit > 0.0 && a.icLimit <= icMax) {
        Line(output_, {{0.0, a.icLimit}, {vceMax, a.icLimit}}, pen);
        BackedText(Q(u"Ic max " + Number(a.icLimit, ic_)), kLimit, output_.Map(0.08 * vceMax, a.icLimit) + QPointF(0, gap),
             Qt::AlignLeft | Qt::AlignTop);
    }
    if (a.vceLimit > 0.0 && a.vceLimit <= vceMax) {
        Line(output_, {{a.vceLimit, 0.0}, {a.vceLimit, icMax}}, pen);
        // The label tells which kind of voltage limit is drawn, as the safe area itself reports
        // it.
        const std::u16string name = a.vceFromKnee ? u"BVceo " : u"Vce max ";
        BackedText(Q(name + Number(a.vceLimit, vce_)), kLimit,
             output_.Map(a.vceLimit, icMax) + QPointF(-gap, 3.0 * gap), Qt::AlignRight | Qt::AlignTop);
    }
}

void Builder::DrawOutput()
{
    const double icMax = c_.scales.icMax;
    const QFontMetricsF sm(small_);
    const double curveWidth = std::max(1.3, f_ / 8.0);
    // A label waiting for its place: `end` is the scene point where its curve stops, and `exited`
    // tells whether that is on the top edge.
    struct Label {
        QString text;
        QColor colour;
        QPointF end;
        bool exited;
    };
    std::vector<Label> labels;
    for (size_t t = 0; t < c_.series.size(); ++t) {
        const TemperatureSeries& series = c_.series[t];
        if (!series.spread.empty()) {
            std::vector<qimtra::Band> bands;
            for (size_t k = 0; k < series.nominal.curves.size(); ++k)
                bands.push_back(OutputBand(series, k));
            Bands(output_, bands, BandColour(t));
        }
        for (const SweepCurve& curve : series.nominal.curves) {
            std::vector<XY> points;
            points.reserve(curve.points.size());
            for (const CurvePoint& p : curve.points)
                points.push_back({p.vce, p.ic});
            const ClippedCurve clipped = ClipToScale(points, icMax);
            // Without points there is no end to label, and back() below needs at least one.
            if (clipped.points.empty())
                continue;
            Line(output_, clipped.points, QPen(SeriesColour(t), curveWidth));
            const XY end = clipped.exit ? *clipped.exit : clipped.points.back();
            if (clipped.exit)
                Marker(output_.Map(end.x, end.y), SeriesColour(t));
            // Each base current is labelled once, on the first temperature's curves.
            if (t == 0)
                labels.push_back({Q(u"Ib = " + Number(curve.ib, ib_)), SeriesColour(t), output_.Map(end.x, end.y),
                                  clipped.exit.has_value()});
        }
    }

    const QRectF& fr = output_.frame;
    const double h = sm.height();
    // Curves that end at the right edge, and those that leave the scale near
    // it: labels in the column right of the quadrant, the latter at its top in
    // the order they leave (the strongest first).
    const double apex = 0.65 * f_;  // the marker's tip above the edge
    std::vector<double> wanted;
    std::vector<size_t> right, top;
    // A curve that leaves the scale in the left 80 % of the frame is labelled above it; one that
    // leaves further right joins the column beside it. With the frame from 300 to 800 the change
    // comes at 700.
    for (size_t k = 0; k < labels.size(); ++k)
        (labels[k].exited && labels[k].end.x() < fr.left() + 0.8 * fr.width() ? top : right).push_back(k);
    // Exits get wishes above the frame, higher the further left they leave: with top 100 and right
    // edge 800, exits at 720 and 760 wish for 20 and 60. SpreadLabels then moves them into the
    // first rows in that order, ahead of curves that end on the right edge.
    for (size_t k : right)
        wanted.push_back(labels[k].exited ? fr.top() - (fr.right() - labels[k].end.x()) : labels[k].end.y());
    // Rows are label centres, so the upper bound keeps half a line free. The places come back in
    // the order of `wanted`, which lets rows[r] belong to right[r].
    const std::vector<double> rows = SpreadLabels(wanted, h * 1.02, fr.top() + h / 2.0, fr.bottom() - h * 0.3);
    const double x = fr.right() + 0.9 * f_;
    for (size_t r = 0; r < right.size(); ++r) {
        const Label& l = labels[right[r]];
        const QPointF at(x, rows[r]);
        Leader(l.exited ? l.end - QPointF(0.0, apex) : l.end, at - QPointF(0.2 * f_, 0.0), l.colour);
        Text(l.text, small_, l.colour, at, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Curves that leave the scale: labels above the top edge, over their markers.
    wanted.clear();
    std::vector<double> widths;
    for (size_t k : top) {
        wanted.push_back(labels[k].end.x());
        widths.push_back(sm.horizontalAdvance(labels[k].text));
    }
    // SpreadLabels knows a single gap, so the widest text sets it for all. The right bound reaches
    // into the label column, which gives a crowded row more room.
    const double widest = widths.empty() ? 0.0 : *std::max_element(widths.begin(), widths.end());
    const std::vector<double> columns =
        SpreadLabels(wanted, widest + 0.6 * f_, fr.left() + widest / 2.0, fr.right() + labelColumn_ - widest / 2.0);
    for (size_t r = 0; r < top.size(); ++r) {
        const Label& l = labels[top[r]];
        const QPointF at(columns[r], fr.top() - 1.2 * f_);
        // From just above the marker's tip to just below the label, so the line touches neither.
        Leader(l.end - QPointF(0.0, apex), at + QPointF(0.0, 0.05 * f_), l.colour);
        Text(l.text, small_, l.colour, at, Qt::AlignHCenter | Qt::AlignBottom);
    }
}

void Builder::DrawTransferAndInput()
{
    const double icMax = c_.scales.icMax;
    const double width = std::max(1.3, f_ / 8.0);
    for (size_t t = 0; t < c_.series.size(); ++t) {
        const TemperatureSeries& series = c_.series[t];
        if (!series.spread.empty()) {
            // Bands go under the charts by their z value, so it does not matter that they are
            // drawn before the curves.
            Bands(transfer_, {TransferBand(series)}, BandColour(t));
            Bands(input_, {InputBand(series)}, BandColour(t));
        }
        std::vector<XY> transfer, input;
        // One pass fills both curves, since they share their Ib values.
        for (const TypicalPoint& p : series.nominal.typical) {
            transfer.push_back({p.ib, p.ic});
            input.push_back({p.ib, p.vbe});
        }
        // Ic has a set scale that a curve may exceed, so the transfer curve is cut there and
        // marked like the output curves.
        const ClippedCurve clipped = ClipToScale(transfer, icMax);
        Line(transfer_, clipped.points, QPen(SeriesColour(t), width));
        if (clipped.exit)
            Marker(transfer_.Map(clipped.exit->x, clipped.exit->y), SeriesColour(t));
        Line(input_, input, QPen(SeriesColour(t), width));
    }
}

void Builder::DrawFeedback()
{
    // Thinner than the other curves: with f_ 24 the pen is 2 wide here and 3 there.
    const double width = std::max(1.0, f_ / 12.0);
    for (size_t t = 0; t < c_.series.size(); ++t)
        for (const SweepCurve& curve : c_.series[t].nominal.curves) {
            std::vector<XY> points;
            for (const CurvePoint& p : curve.points)
                points.push_back({p.vce, p.vbe});
            // No clipping in y is needed: ComputeScales took the Vbe scale from these very points,
            // with headroom.
            Line(feedback_, points, QPen(SeriesColour(t), width));
        }
}

FigureFrames Builder::Build()
{
    // Layout measures tick numbers and labels, so it needs the finished scales, and the quadrants
    // need the frames that it computes.
    ComputeScales();
    Layout();
    // Shared scales: output and transfer share Ic, transfer and input Ib,
    // input and feedback Vbe, feedback and output Vce. Each number row is
    // drawn once, in the gaps around the origin.
    output_ = MakeQuadrant(frames_.output, vce_, ic_, false, false, Qt::AlignBottom, Qt::AlignLeft, true, true);
    // Ib is reversed and grows to the left, away from the output quadrant. Its Ic numbers are off
    // because the output quadrant shows them in the gap between the two.
    transfer_ = MakeQuadrant(frames_.transfer, ib_, ic_, true, false, Qt::AlignBottom, Qt::AlignRight, true, false);
    // Both axes are reversed, so Ib grows to the left and Vbe downwards. It shows the Vbe numbers
    // for its row, while the Ib numbers come from the transfer quadrant above.
    input_ = MakeQuadrant(frames_.input, ib_, vbe_, true, true, Qt::AlignTop, Qt::AlignRight, false, true);
    // Shows no numbers of its own: Vce stands above it and Vbe to its left.
    feedback_ = MakeQuadrant(frames_.feedback, vce_, vbe_, false, true, Qt::AlignTop, Qt::AlignLeft, false, false);
    DrawSafeArea();
    DrawOutput();
    DrawTransferAndInput();
    DrawFeedback();
    DrawTitle();
    DrawAxisTitles();
    return frames_;
}

}  // namespace

FigureScene::FigureScene(const FigureContent& content, QSizeF size) : scene_(std::make_unique<QGraphicsScene>())
{
    // A fixed rectangle keeps the scene at the figure's size; otherwise it would grow with items
    // that reach past the edge.
    scene_->setSceneRect(QRectF(QPointF(0, 0), size));
    scene_->setBackgroundBrush(Qt::white);
    Builder builder(content, *scene_, size);
    // The Builder can go after this, since the items belong to the scene and only the frames are
    // kept.
    frames_ = builder.Build();
    // The charts lay out their axes and series on posted layout requests.
    QCoreApplication::sendPostedEvents();
    // Needs a running application object. It also delivers other events pending on this thread, so
    // unrelated handlers may run before the constructor returns.
    QCoreApplication::processEvents();
}

// Defined here, where QGraphicsScene is a complete type, as deleting it through the unique_ptr
// requires. The charts and the other items go with the scene.
FigureScene::~FigureScene() = default;

}  // namespace qimtra
