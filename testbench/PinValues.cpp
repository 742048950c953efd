#include "testbench/PinValues.h"

#include <cmath>

namespace qimtra {

double Signed(double sense, double value)
{
    return sense * value + 0.0;  // + 0: a zero is shown as 0, not -0
}

PinValues AtThePins(bool npn, const BenchBranches& b)
{
    // The test circuit is the same for both types, its voltages and currents
    // those of an NPN: a PNP's are the negatives of its own.
    const double sense = npn ? 1.0 : -1.0;
    PinValues p;
    p.sense = sense;
    p.vsrc = Signed(sense, b.vSource);
    p.vce = Signed(sense, b.vSource - b.vSeries);
    p.vbe = Signed(-sense, b.vShunt);
    p.ib = Signed(sense, b.iShunt + b.iSource);
    p.ic = Signed(sense, b.iCollector);
    return p;
}

std::optional<PinValues> TypicalAtPins::Next(int32_t curve, const PinValues& point)
{
    if (curve != curve_) {
        curve_ = curve;
        found_ = false;
        if (std::fabs(point.vce) >= vceTyp_) {
            found_ = true;
            return point;
        }
        previous_ = point;
        return std::nullopt;
    }
    if (found_)
        return std::nullopt;
    const double a = std::fabs(previous_.vce), b = std::fabs(point.vce);
    if (!(b >= vceTyp_)) {
        previous_ = point;
        return std::nullopt;
    }
    found_ = true;
    const double t = b > a ? (vceTyp_ - a) / (b - a) : 1.0;
    const auto at = [t](double x0, double x1) { return x0 + t * (x1 - x0); };
    PinValues v;
    v.sense = point.sense;
    v.vsrc = at(previous_.vsrc, point.vsrc);
    v.vce = std::copysign(vceTyp_, point.vce);
    v.ib = at(previous_.ib, point.ib);
    v.ic = at(previous_.ic, point.ic);
    v.vbe = at(previous_.vbe, point.vbe);
    return v;
}

}  // namespace qimtra
