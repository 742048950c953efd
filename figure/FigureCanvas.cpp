#include "figure/FigureCanvas.h"

#include <algorithm>
#include <cmath>

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPainterPath>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>

#include "figure/FigureStyle.h"

namespace qimtra::figure {

QString Q(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

Scale Scale::Of(double topSi, int intervals, std::u16string symbol)
{
    Scale s;
    s.unit = ChooseSiUnit(topSi);
    s.top = topSi > 0.0 && std::isfinite(topSi) ? topSi * s.unit.factor : 1.0;
    s.ticks = RoundTicks(s.top, intervals);
    s.symbol = std::move(symbol);
    return s;
}

std::u16string Scale::Title(std::u16string_view name) const
{
    return std::u16string(name) + u" (" + unit.prefix + symbol + u")";
}

QPointF Quadrant::Map(double xSi, double ySi) const
{
    double u = x->Display(xSi) / x->top;
    double v = y->Display(ySi) / y->top;
    if (reverseX)
        u = 1.0 - u;
    if (!reverseY)
        v = 1.0 - v;
    return {frame.left() + u * frame.width(), frame.top() + v * frame.height()};
}

FigureCanvas::FigureCanvas(const FigureContent& content, QGraphicsScene& scene, QSizeF size, bool vector)
    : c_(content), scene_(scene), size_(size),
      f_(std::clamp(std::round(std::min(size.width() / 92.0, size.height() / 68.0)), 8.0, 48.0)),
      font_(FigureFont(f_)), small_(FigureFont(f_ * 0.86)), title_(FigureFont(f_ * 1.3, true))
{
    sep_ = c_.texts.decimalSeparator;
    rightToLeft_ = Q(c_.texts.transistor + c_.texts.temperature).isRightToLeft();
    vector_ = vector;
}

QLineSeries* FigureCanvas::Line(Quadrant& q, const std::vector<XY>& points, QPen pen)
{
    auto* series = new QLineSeries;
    QList<QPointF> list;
    list.reserve(static_cast<qsizetype>(points.size()));
    for (const XY& p : points)
        list.append(QPointF(q.x->Display(p.x), q.y->Display(p.y)));
    series->replace(list);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    // A dash pattern without gaps is still a solid line, but Qt Charts then
    // draws the curve as one path rather than one line per segment: an SVG or
    // PDF a third of the size, each curve one element. Not on pixels: there
    // the dasher cuts the curve into dashes one pen width long whose
    // antialiased ends leave faint gaps, and where the gaps of close curves
    // line up (the feedback quadrant's Vbe(Vce) at small sizes) they show as
    // stripes of moiré.
    if (pen.style() == Qt::SolidLine)
        pen.setDashPattern({vector_ ? 1.0 : 1e6, 0.0});
    series->setPen(pen);
    q.chart->addSeries(series);
    series->attachAxis(q.xAxis);
    series->attachAxis(q.yAxis);
    return series;
}

void FigureCanvas::Area(Quadrant& q, const std::vector<XY>& upper, const std::vector<XY>& lower, QColor fill)
{
    // The area owns its two edges (a QAreaSeries does not take them itself).
    auto* area = new QAreaSeries;
    auto* up = new QLineSeries(area);
    auto* low = new QLineSeries(area);
    // Far beyond the scale a value only makes the polygon huge; the plot clips it.
    auto clamp = [&](double display, const Scale& s) { return std::clamp(display, -0.5 * s.top, 1.5 * s.top); };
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

void FigureCanvas::Bands(const Quadrant& q, const std::vector<qimtra::Band>& bands, QColor fill)
{
    // One path for all the bands of a series, filled once: where neighbouring
    // bands overlap the tint stays as light as elsewhere.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const double xTop = q.x->top / q.x->unit.factor, yTop = q.y->top / q.y->unit.factor;
    for (const qimtra::Band& band : bands) {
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

QGraphicsSimpleTextItem* FigureCanvas::Text(const QString& text, const QFont& font, QColor colour, QPointF anchor,
                                            Qt::Alignment align)
{
    auto* item = scene_.addSimpleText(text, font);
    item->setBrush(colour);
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

QGraphicsSimpleTextItem* FigureCanvas::BackedText(const QString& text, QColor colour, QPointF anchor,
                                                  Qt::Alignment align)
{
    QGraphicsSimpleTextItem* item = Text(text, small_, colour, anchor, align);
    const QRectF box = item->sceneBoundingRect().adjusted(-0.2 * f_, 0.0, 0.2 * f_, 0.0);
    auto* back = scene_.addRect(box, Qt::NoPen, QColor(255, 255, 255, 0xd0));
    back->setZValue(item->zValue() - 0.5);
    return item;
}

void FigureCanvas::Marker(QPointF at, QColor colour)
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

void FigureCanvas::Leader(QPointF from, QPointF to, QColor colour)
{
    QPainterPath path;
    path.moveTo(from);
    path.lineTo(to);
    QColor c = colour;
    c.setAlpha(0x90);
    auto* item = scene_.addPath(path, QPen(c, 0.8));
    item->setZValue(19);
}

}  // namespace qimtra::figure
