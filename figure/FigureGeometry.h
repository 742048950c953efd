// The arithmetic of a figure that is not drawing: where a curve leaves its
// scale, where the labels of close curves go, the edge of the safe operating
// area and the band of a spread of sweeps. Data units throughout.
#pragma once

#include <optional>
#include <vector>

#include "figure/FigureData.h"

namespace qimtra {

struct XY {
    double x = 0.0;
    double y = 0.0;
};

// A curve cut where it first rises above `yMax`: the points up to there and
// the crossing itself, interpolated on the edge. `exit` is that crossing (the
// place of the marker); nothing when the curve stays on the scale.
struct ClippedCurve {
    std::vector<XY> points;
    std::optional<XY> exit;
};
ClippedCurve ClipToScale(const std::vector<XY>& curve, double yMax);

// Places labels of height `gap` as near as they can be to `wanted` (any
// order) without overlapping, within [low, high]: the order of the labels is
// kept, each is moved as little as the others allow. Returns the places in
// the order of `wanted`. When they do not fit they are spread evenly.
std::vector<double> SpreadLabels(const std::vector<double>& wanted, double gap, double low, double high);

// The largest collector current the ratings allow at `vce` (the lesser of the
// current limit and the power hyperbola; 0 beyond the voltage limit; infinite
// where nothing is rated).
double AllowedCurrent(const SafeArea& area, double vce);

// The edge of the safe operating area on a chart of `VceMaxi` by `IcMaxi`,
// from Vce = 0 to the voltage limit (or VceMaxi), in `samples` steps with the
// corners of the limits included; y is capped at IcMaxi.
std::vector<XY> SafeAreaEdge(const SafeArea& area, double VceMaxi, double IcMaxi, int samples);

// The maximum-power hyperbola Ic = pMax / Vce where it lies on the chart
// (from Ic = IcMaxi down to Vce = VceMaxi); empty without a rated power.
std::vector<XY> PowerHyperbola(double pMax, double VceMaxi, double IcMaxi, int samples);

// The pointwise lowest and highest of many runs, kept as two runs so that a
// spread of a thousand sweeps needs the memory of two: Add folds a run in
// (points the first run lacks are left out), Runs gives the two, whose bands
// are those of all the runs added.
class SpreadEnvelope {
public:
    void Add(const SweepRun& run);
    int32_t Count() const { return count_; }
    std::vector<SweepRun> Runs() const;

private:
    SweepRun low_, high_;
    int32_t count_ = 0;
};

// The envelope of several runs of one curve: at each point of the nominal
// curve, the smallest and largest value among the nominal and the runs that
// have that point.
struct Band {
    std::vector<double> x;
    std::vector<double> lower;
    std::vector<double> upper;
};
// The part of a polygon (closed implicitly) inside the box: a vector file
// keeps no clipping of its own, so what lies outside a chart is cut away.
std::vector<XY> ClipPolygon(const std::vector<XY>& polygon, double xMin, double xMax, double yMin, double yMax);

// The outline of a band: its upper edge forwards, its lower edge back.
std::vector<XY> BandOutline(const Band& band);

// Output curve k: x Vce, value Ic.
Band OutputBand(const TemperatureSeries& series, size_t k);
// Transfer curve: x Ib, value Ic; input curve: x Ib, value Vbe.
Band TransferBand(const TemperatureSeries& series);
Band InputBand(const TemperatureSeries& series);

}  // namespace qimtra
