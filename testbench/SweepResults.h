// The results of a sweep of the test circuit as plain values: every point of
// every output curve and the points at the typical Vce (the settings it ran
// with are its bench's BenchSettings), and the tolerances of a spread. Filled
// by a recording sink (SweepRecorder), read by the figure.
#pragma once

#include <cstdint>
#include <vector>

namespace qimtra {

// One solved point of an output curve, SI, at the transistor's pins in forward
// operation's sense (an NPN's values, a PNP's negated): near Vce = 0 the
// collector current may be negative, the base driving it out of the collector.
struct CurvePoint {
    double vce = 0.0;
    double ic = 0.0;
    double vbe = 0.0;
};

// The points of one base current in sweep order (the extra point at the
// typical Vce included where the sweep made it).
struct SweepCurve {
    double ibSet = 0.0;  // the current generator's setting, A
    std::vector<CurvePoint> points;
};

// The point of one curve where its pins reach the typical Vce (interpolated
// between the sweep's points): the transfer and input curves.
struct TypicalPoint {
    double ibSet = 0.0;  // of its curve
    double ic = 0.0;
    double vbe = 0.0;
};

struct SweepRun {
    std::vector<SweepCurve> curves;
    std::vector<TypicalPoint> typical;
    bool completed = false;  // every curve ran
};

// Tolerances in percent, as a placed transistor carries them.
struct Tolerances {
    int32_t is0 = 0;
    int32_t bf = 0;
    int32_t br = 0;
    int32_t vcb = 0;
    int32_t c = 0;
    bool Any() const { return is0 != 0 || bf != 0 || br != 0 || vcb != 0 || c != 0; }
};

}  // namespace qimtra
