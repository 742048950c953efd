// The quadrants' charts with their numeric axes and grids, and the axes' names.
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>

#include "figure/FigureParts.h"
#include "figure/FigureStyle.h"

namespace qimtra::figure {

namespace {

QCategoryAxis* MakeAxis(const FigureCanvas& canvas, const Scale& scale, bool reverse, bool labels)
{
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The first label stands at 0, the end of a category that starts below it.
    axis->setStartValue(-scale.top * 1e-6);
    for (double v : scale.ticks.values)
        axis->append(Q(FixedText(v, scale.ticks.decimals, canvas.Separator())), v);
    axis->setRange(0.0, scale.top);
    axis->setReverse(reverse);
    axis->setLabelsFont(canvas.Font());
    axis->setLabelsVisible(labels);
    axis->setLabelsColor(Qt::black);
    axis->setLinePen(QPen(kFrame, 1.0));
    axis->setGridLinePen(QPen(kGrid, 1.0));
    axis->setTitleVisible(false);
    return axis;
}

Quadrant MakeQuadrant(FigureCanvas& canvas, QRectF frame, const Scale& x, const Scale& y, bool reverseX,
                      bool reverseY, Qt::Alignment xSide, Qt::Alignment ySide, bool xLabels, bool yLabels)
{
    Quadrant q;
    q.frame = frame;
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
    canvas.Scene().addItem(q.chart);
    canvas.Scene().addRect(frame, QPen(kFrame, 1.0), Qt::NoBrush)->setZValue(15);
    q.chart->setGeometry(QRectF(QPointF(0, 0), canvas.Size()));
    q.chart->setPlotArea(frame);
    q.xAxis = MakeAxis(canvas, x, reverseX, xLabels);
    q.yAxis = MakeAxis(canvas, y, reverseY, yLabels);
    q.chart->addAxis(q.xAxis, xSide);
    q.chart->addAxis(q.yAxis, ySide);
    return q;
}

}  // namespace

FigureQuadrants MakeQuadrants(FigureCanvas& canvas, const FigureLayout& l)
{
    // Shared scales: output and transfer share Ic, transfer and input Ib,
    // input and feedback Vbe, feedback and output Vce. Each number row is
    // drawn once, in the gaps around the origin.
    const FigureFrames& fr = l.frames;
    FigureQuadrants q;
    q.output = MakeQuadrant(canvas, fr.output, l.vce, l.ic, false, false, Qt::AlignBottom, Qt::AlignLeft, true, true);
    q.transfer =
        MakeQuadrant(canvas, fr.transfer, l.ib, l.ic, true, false, Qt::AlignBottom, Qt::AlignRight, true, false);
    q.input = MakeQuadrant(canvas, fr.input, l.ib, l.vbe, true, true, Qt::AlignTop, Qt::AlignRight, false, true);
    q.feedback =
        MakeQuadrant(canvas, fr.feedback, l.vce, l.vbe, false, true, Qt::AlignTop, Qt::AlignLeft, false, false);
    return q;
}

void DrawAxisTitles(FigureCanvas& canvas, const FigureLayout& l)
{
    const FigureFrames& fr = l.frames;
    const QFont& font = canvas.Font();
    const QFont& small = canvas.SmallFont();
    const double gap = 0.4 * canvas.FontSize();
    // At the ends of the axes, as on a curve tracer's screen.
    canvas.Text(Q(l.ic.Title(canvas.Name(u"Ic"))), font, Qt::black,
                QPointF(fr.output.left() - gap, fr.output.top() - gap), Qt::AlignRight | Qt::AlignBottom);
    const double rowY = (fr.output.bottom() + fr.feedback.top()) / 2.0;
    canvas.Text(Q(l.vce.Title(canvas.Name(u"Vce"))), font, Qt::black, QPointF(fr.output.right() + 4 * gap, rowY),
                Qt::AlignLeft | Qt::AlignVCenter);
    canvas.Text(Q(l.ib.Title(canvas.Name(u"Ib"))), font, Qt::black, QPointF(fr.transfer.left() - 2 * gap, rowY),
                Qt::AlignRight | Qt::AlignVCenter);
    canvas.Text(Q(l.vbe.Title(canvas.Name(u"Vbe"))), font, Qt::black,
                QPointF(fr.input.right() + gap, fr.input.bottom() + gap), Qt::AlignLeft | Qt::AlignTop);

    const std::u16string typical = canvas.Content().texts.vceTypical + u" " +
                                   canvas.Ltr(u"= " + canvas.Number(canvas.Content().settings.VceTyp, l.vce));
    canvas.Text(Q(canvas.Ltr(u"Ic(Ib),") + u" " + typical), small, kCaption, fr.transfer.topLeft() + QPointF(gap, gap),
                Qt::AlignLeft | Qt::AlignTop);
    canvas.Text(Q(canvas.Ltr(u"Vbe(Ib),") + u" " + typical), small, kCaption,
                fr.input.bottomLeft() + QPointF(gap, -gap), Qt::AlignLeft | Qt::AlignBottom);
    canvas.Text(QStringLiteral("Vbe(Vce)"), small, kCaption, fr.feedback.bottomRight() + QPointF(-gap, -gap),
                Qt::AlignRight | Qt::AlignBottom);
}

}  // namespace qimtra::figure
