// The measurement: the sweep of the test circuit that the window's thread runs.
// It computes plain values (the point's pixels, the segments to draw, the
// measured currents and voltages) and hands them to a sink; the window's sink
// draws them in the user-interface thread, a test's sink records them.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "contract/UtilTrU4.h"
#include "plugin/Errors.h"
#include "testbench/PinValues.h"
#include "testbench/TestBench.h"

namespace qimtra {

// Pen colours, blue-green-red.
inline constexpr uint32_t RedPen = 0x0000FF;  // output curves Ic(Vce)
inline constexpr uint32_t BluePen = 0xFF0000;  // transfer curve Ic(Ib)
inline constexpr uint32_t AquaPen = 0xFFFF00;   // input curve Vbe(Ib)
inline constexpr uint32_t BlackPen = 0x000000;  // curve of maximum power

enum class Image : uint8_t { HautTra, BasTra };

struct Segment {
    Image image;
    uint32_t colour;
    int32_t x0, y0, x1, y1;  // a solid line from (x0, y0) to (x1, y1)
};

// One solved point. Pixels: i5 x of Vce and i3 y of Ic on HautTra, i4 x of Ib,
// i2 y of Vbe on BasTra; j1..j5 the previous point as it stands after this one
// (j1 y of Ic on the transfer curve, j2 y of Vbe, j3 y of Ic on the output
// curve, j4 x of Ib, j5 x of Vce).
struct PointTrace {
    int32_t curve = 0;        // from 0, one per base current
    bool typical = false;     // the point lies at VceTyp
    int32_t i5 = 0, i4 = 0, i2 = 0, i3 = 0;
    int32_t j1 = 0, j2 = 0, j3 = 0, j4 = 0, j5 = 0;
    int32_t segmentCount = 0;  // segments[0 .. segmentCount - 1], in drawing order
    std::array<Segment, 3> segments{};
    int32_t iterations = 0;   // Newton calls the point took
    // Values, SI: the generator's base current, then as measured (magnitudes):
    double ibSet = 0.0;  // RDonne[0] of the current source
    double ib = 0.0;     // |Ai[2] + Ai[3]|
    double vce = 0.0;    // TX[0], the voltage generator's source voltage
    double ic = 0.0;     // |Ai[4]| (NPN) or |Ai[6]| (PNP): the collector resistance's current
    double vbe = 0.0;    // |TX[2]|, the voltage across the base-emitter generator
    // The same point at the transistor's pins, signed (PinValues.h).
    PinValues pins;
    // Where this point is the first of its curve whose pins reach the typical
    // Vce: the curve's values there (interpolated from the point before).
    std::optional<PinValues> atVceTyp;
};

// A vertex of the curve of maximum power on HautTra: move to the first, then a
// line to each vertex in order (the first included).
struct HyperbolePoint {
    int32_t x, y;
    bool operator==(const HyperbolePoint&) const = default;
};

class MeasureSink {
public:
    virtual ~MeasureSink() = default;
    virtual void TracePoint(const PointTrace& point) = 0;
    virtual void TraceHyperbole(const std::vector<HyperbolePoint>& points) = 0;
    // An information line to send (never called with an empty text); the
    // window's sink sends it with SendInformation.
    virtual void EnvoiTexte(const std::u16string& s1) = 0;
    virtual bool TerminationRequested() = 0;
    // A numbered error line; by default sent straight to the host's window.
    virtual void SendNumberedError(Erreur error);
};

struct MeasureSummary {
    int32_t curves = 0;       // curves finished
    int64_t points = 0;       // points drawn
    int64_t newtonCalls = 0;  // Newton iterations over all points
    bool completed = false;   // every curve ran and the power curve was handed over
    // The point that did not converge, however it was tried, when one ended
    // the measurement: its curve (-1: none), base current and source voltage.
    int32_t unsolvedCurve = -1;
    double unsolvedIb = 0.0;
    double unsolvedV = 0.0;
};

// Whether a measurement takes the math library's mutex around each Newton and
// FuncCompo call, as the window's thread does beside the pointer's read-out.
// Sweeps of several benches at once go without it: the solver keeps its state
// per thread, and one mutex would make them take turns.
enum class MathLockUse { Shared, None };

// Runs the whole measurement on the test circuit in `bench` with the host's
// library table and parameter block (entry 3: Newton iterations per point,
// rounded up; entry 5: precision).
MeasureSummary RunMeasurement(TestBenchState& bench, TabDll* PD, PTPa* Parms, MeasureSink& sink,
                              MathLockUse lockUse = MathLockUse::Shared);

// The curve of maximum power `PMax` (W) on the chart scales.
std::vector<HyperbolePoint> HyperbolePoints(double PMax, double IcMaxi, double VceMaxi);

// Rounding to the nearest integer, halves to even; NaN gives 0, huge values saturate.
int32_t RoundPixel(double value);

// "0132;QimTra.dll; " + s1 + " " + the time in the locale's format.
std::u16string InformationLine(const std::u16string& s1, std::time_t now);
// Sends that line to the host's window; nothing for an empty s1.
void SendInformation(const std::u16string& s1);
// The current date in the locale's format, which begins the information lines.
std::u16string CurrentDate();

}  // namespace qimtra
