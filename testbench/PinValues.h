// What a point of the sweep is at the transistor's own pins, as a user reads
// it: the bench's source voltage lies behind the generator's 1 ohm series
// resistance, which closes the collector's loop, so the pins' Vce is the
// source voltage less that resistance's drop, vsrc - 1 ohm x Ic. Every value is signed
// as the transistor sees it: a current into its pin is positive, a voltage is
// the pin's against the emitter; the source voltage takes the same sense.
#pragma once

#include <cstdint>
#include <optional>

namespace qimtra {

struct PinValues {
    double vsrc = 0.0;  // the bench's source voltage, C against E
    double vce = 0.0;   // collector against emitter, at the pins
    double ib = 0.0;    // into the base
    double ic = 0.0;    // into the collector
    double vbe = 0.0;   // base against emitter
    double sense = 1.0;  // 1 for an NPN, -1 for a PNP: the values times it are those of forward operation
};

// The branches of the test circuit that give them: the voltages of the source,
// its series resistance and the current generator's parallel resistance, the
// currents of that resistance and of the current source, and the current of
// the collector resistance line (from the collector's lead in an NPN, towards
// it in a PNP).
struct BenchBranches {
    double vSource, vSeries, vShunt;
    double iShunt, iSource, iCollector;
};
PinValues AtThePins(bool npn, const BenchBranches& b);

// sense x value, a zero without its sign.
double Signed(double sense, double value);

// A curve's point where its pins reach the typical Vce: found as the curve's
// points come in increasing source voltage, interpolated linearly between the
// last point below |Vce| = vceTyp and the first at or above it (the first
// point itself when it already lies there). Nothing for a curve whose pins
// never reach it.
class TypicalAtPins {
public:
    explicit TypicalAtPins(double vceTyp_V) : vceTyp_(vceTyp_V) {}
    // The point of `curve`, in order; the typical point when this one reaches it.
    std::optional<PinValues> Next(int32_t curve, const PinValues& point);

private:
    double vceTyp_;
    int32_t curve_ = -1;
    bool found_ = false;
    PinValues previous_{};
};

}  // namespace qimtra
