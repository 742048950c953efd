// The safe operating area in the output quadrant: what lies beyond the
// part's ratings shaded, each limit a dashed line with its value.
#include <algorithm>

#include "figure/FigureParts.h"
#include "figure/FigureStyle.h"

namespace qimtra::figure {

// A limit that is not above 0 counts as not given and gets no line. The shading goes in first, so
// the dashed lines and their values are added after it.
void DrawSafeArea(FigureCanvas& canvas, const FigureLayout& l, Quadrant& output)
{
    const FigureContent& c = canvas.Content();
    const SafeArea& a = c.safeArea;
    const double VceMaxi = c.settings.VceMaxi, IcMaxi = c.settings.IcMaxi;
    const double f = canvas.FontSize();
    // Written as negated comparisons, so that a NaN limit counts as absent too.
    if (!(a.pMax > 0.0) && !(a.icLimit > 0.0) && !(a.vceLimit > 0.0))
        return;
    // Shade what lies above the allowed current and beyond the voltage limit.
    std::vector<XY> edge = SafeAreaEdge(a, VceMaxi, IcMaxi, 200);
    if (!edge.empty()) {
        const double end = edge.back().x;
        // An edge that stops short of the scale's end drops to the axis and follows it to VceMaxi.
        // If it ends at 40 V on a 50 V scale, the points (40, 0) and (50, 0) make the shading fill
        // the full height from 40 to 50 V.
        if (end < VceMaxi) {
            edge.push_back({end, 0.0});
            edge.push_back({VceMaxi, 0.0});
        }
        canvas.Area(output, {{0.0, IcMaxi}, {VceMaxi, IcMaxi}}, edge, kOutside);
    }
    QPen pen(kLimit, std::max(1.2, f / 9.0), Qt::DashLine);
    const double gap = 0.35 * f;
    if (a.pMax > 0.0) {
        const std::vector<XY> hyperbola = PowerHyperbola(a.pMax, VceMaxi, IcMaxi, 160);
        if (!hyperbola.empty()) {
            canvas.Line(output, hyperbola, pen);
            // No axis shows power, so the prefix is chosen from the value itself. The text sits up
            // and left of the hyperbola's last point, which exists only when the list is not
            // empty.
            canvas.BackedText(Q(u"P max " + QuantityText(a.pMax, ChooseSiUnit(a.pMax), u"W", canvas.Separator())),
                              kLimit, output.Map(hyperbola.back().x, hyperbola.back().y) + QPointF(-gap, -gap),
                              Qt::AlignRight | Qt::AlignBottom);
        }
    }
    // A limit beyond the scale would lie outside the quadrant and is skipped; one equal to IcMaxi
    // is drawn on the top edge.
    if (a.icLimit > 0.0 && a.icLimit <= IcMaxi) {
        canvas.Line(output, {{0.0, a.icLimit}, {VceMaxi, a.icLimit}}, pen);
        canvas.BackedText(Q(u"Ic max " + canvas.Number(a.icLimit, l.ic)), kLimit,
                          output.Map(0.08 * VceMaxi, a.icLimit) + QPointF(0, gap), Qt::AlignLeft | Qt::AlignTop);
    }
    if (a.vceLimit > 0.0 && a.vceLimit <= VceMaxi) {
        canvas.Line(output, {{a.vceLimit, 0.0}, {a.vceLimit, IcMaxi}}, pen);
        // The name tells a voltage derived from the breakdown knee from one the data block states.
        const std::u16string name = a.vceFromKnee ? u"BVceo " : u"Vce max ";
        canvas.BackedText(Q(name + canvas.Number(a.vceLimit, l.vce)), kLimit,
                          output.Map(a.vceLimit, IcMaxi) + QPointF(-gap, 3.0 * gap), Qt::AlignRight | Qt::AlignTop);
    }
}

}  // namespace qimtra::figure
