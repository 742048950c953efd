// The curves of the other three quadrants: transfer Ic(Ib) and input Vbe(Ib)
// at the typical Vce with their spread bands, feedback Vbe(Vce) per base current.
#include <algorithm>

#include "figure/FigureParts.h"
#include "figure/FigureStyle.h"

namespace qimtra::figure {

void DrawTransferAndInput(FigureCanvas& canvas, FigureQuadrants& quadrants)
{
    const FigureContent& c = canvas.Content();
    const double IcMaxi = c.settings.IcMaxi;
    // The width follows the font but stops at 1.3: with any font below 10.4 pixels the floor
    // applies.
    const double width = std::max(1.3, canvas.FontSize() / 8.0);
    for (size_t t = 0; t < c.series.size(); ++t) {
        const TemperatureSeries& series = c.series[t];
        // Without spread runs the band would have its lower and upper edge both on the nominal
        // curve, so none is drawn.
        if (!series.spread.empty()) {
            canvas.Bands(quadrants.transfer, {TransferBand(series)}, BandColour(t));
            canvas.Bands(quadrants.input, {InputBand(series)}, BandColour(t));
        }
        std::vector<XY> transfer, input;
        for (const TypicalPoint& p : series.nominal.typical) {
            transfer.push_back({p.ibSet, p.ic});
            input.push_back({p.ibSet, p.vbe});
        }
        // Only the Ic curve is cut at the top of its scale; the Vbe curve further down is passed
        // on whole.
        const ClippedCurve clipped = ClipToScale(transfer, IcMaxi);
        canvas.Line(quadrants.transfer, clipped.points, QPen(SeriesColour(t), width));
        // The marker takes a scene point, so the exit, still in SI, goes through the quadrant's
        // Map first.
        if (clipped.exit)
            canvas.Marker(quadrants.transfer.Map(clipped.exit->x, clipped.exit->y), SeriesColour(t));
        canvas.Line(quadrants.input, input, QPen(SeriesColour(t), width));
    }
}

void DrawFeedback(FigureCanvas& canvas, Quadrant& feedback)
{
    const FigureContent& c = canvas.Content();
    const double width = std::max(1.0, canvas.FontSize() / 12.0);
    for (size_t t = 0; t < c.series.size(); ++t)
        for (const SweepCurve& curve : c.series[t].nominal.curves) {
            // Each curve of the sweep becomes a line of its own; those of one temperature share
            // the colour of its index.
            std::vector<XY> points;
            for (const CurvePoint& p : curve.points)
                points.push_back({p.vce, p.vbe});
            canvas.Line(feedback, points, QPen(SeriesColour(t), width));
        }
}

}  // namespace qimtra::figure
