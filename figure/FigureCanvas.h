// What every part of the figure draws with: the scene and the figure's
// sizes, fonts and texts, the scales of the axes, the quadrants (a chart each,
// its plot area one quarter of the figure) and the drawing primitives: lines,
// shaded areas, spread bands, texts, markers and leaders. Every distance is a
// multiple of the base font's size, so a figure of any size looks the same.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QFont>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "figure/FigureData.h"
#include "figure/FigureGeometry.h"
#include "figure/FigureScale.h"

class QChart;
class QCategoryAxis;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class QLineSeries;

namespace qimtra::figure {

QString Q(std::u16string_view text);

// The numbers of an axis: SI in, display units out.
struct Scale {
    SiUnit unit;
    AxisTicks ticks;
    double top = 1.0;  // display units
    std::u16string symbol;

    static Scale Of(double topSi, int intervals, std::u16string symbol);
    double Display(double si) const { return si * unit.factor; }
    std::u16string Title(std::u16string_view name) const;
};

// A quadrant: its chart, plot area and the two scales, x along and y up
// (or the other way where reversed).
struct Quadrant {
    QChart* chart = nullptr;
    QCategoryAxis* xAxis = nullptr;
    QCategoryAxis* yAxis = nullptr;
    QRectF frame;
    const Scale* x = nullptr;
    const Scale* y = nullptr;
    bool reverseX = false;
    bool reverseY = false;

    // Scene point of a value pair in SI.
    QPointF Map(double xSi, double ySi) const;
};

class FigureCanvas {
public:
    // `vector`: for an SVG or PDF, where a curve should be one path element.
    FigureCanvas(const FigureContent& content, QGraphicsScene& scene, QSizeF size, bool vector = false);

    const FigureContent& Content() const { return c_; }
    QGraphicsScene& Scene() const { return scene_; }
    QSizeF Size() const { return size_; }
    // The base font's pixel size; every distance follows it.
    double FontSize() const { return f_; }
    const QFont& Font() const { return font_; }
    const QFont& SmallFont() const { return small_; }
    const QFont& TitleFont() const { return title_; }
    char16_t Separator() const { return sep_; }

    QLineSeries* Line(Quadrant& q, const std::vector<XY>& points, QPen pen);
    void Area(Quadrant& q, const std::vector<XY>& upper, const std::vector<XY>& lower, QColor fill);
    void Bands(const Quadrant& q, const std::vector<qimtra::Band>& bands, QColor fill);
    QGraphicsSimpleTextItem* Text(const QString& text, const QFont& font, QColor colour, QPointF anchor,
                                  Qt::Alignment align);
    // A small text on a light box, readable over the curves.
    QGraphicsSimpleTextItem* BackedText(const QString& text, QColor colour, QPointF anchor, Qt::Alignment align);
    void Marker(QPointF at, QColor colour);
    void Leader(QPointF from, QPointF to, QColor colour);

    // Numbers with their units, names and symbols inside a right-to-left
    // text keep their own order: isolated as left-to-right runs.
    std::u16string Ltr(const std::u16string& text) const
    {
        return rightToLeft_ ? u"\u2066" + text + u"\u2069" : text;
    }
    // A PNP's currents and voltages are negative; the charts show their magnitudes.
    std::u16string Name(std::u16string_view symbol) const
    {
        return (c_.pnp ? u"\u2212" : u"") + std::u16string(symbol);
    }
    std::u16string Number(double si, const Scale& s) const { return QuantityText(si, s.unit, s.symbol, sep_); }

private:
    const FigureContent& c_;
    QGraphicsScene& scene_;
    QSizeF size_;
    double f_;
    QFont font_, small_, title_;
    char16_t sep_ = u'.';
    bool rightToLeft_ = false;  // the language's texts run from right to left
    bool vector_ = false;       // drawn for a vector file
};

}  // namespace qimtra::figure
