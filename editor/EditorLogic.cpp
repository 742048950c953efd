/*
 * Computes two gains and a saturation current from the working values, each with a validity flag,
 * and maps results to bar positions and values to text. No state is kept between calls.
 * ComputeResults puts the transport values through Gain for the two gains, and the position
 * functions all end in Clamp, directly or through Decades.
 */
#include "editor/EditorLogic.h"

#include <charconv>
#include <cmath>

#include "model/Derivation.h"
#include "model/FloatFaults.h"
#include "platform/LocaleFormat.h"

namespace qimtra {

namespace {

// 1 / D for a gain; false when the arithmetic faulted.
bool Gain(double (*inverse)(const TransportValues&), const TransportValues& v, double* gain)
{
    FloatFaultScope faults;
    const double d = inverse(v);
    // A NaN that came without a fault is a valid gain of 0; one that came with a fault goes on to
    // the test after the division.
    if (std::isnan(d) && !faults.Faulted(d)) {
        *gain = 0;
        return true;
    }
    const double g = 1.0 / d;
    if (faults.Faulted(g)) {
        *gain = 0;
        return false;
    }
    *gain = g;
    return true;
}

// Rounds half to even and clamps into the bar, without ever converting a value
// an int cannot hold.
int Clamp(double position)
{
    // NaN fails both range comparisons, so without its own test it would reach the cast, which is
    // undefined for it.
    if (std::isnan(position) || position <= 0)
        return 0;
    if (position >= BarPositionMax)
        return BarPositionMax;
    return static_cast<int>(std::nearbyint(position));
}

int Decades(double value, double offset)
{
    FloatFaultScope faults;
    // With offset 3, a value of 1 gives (0 + 3) * 100 = 300.
    const double position = (std::log10(value) + offset) * 100.0;
    if (faults.Faulted(position))
        return 0;
    return Clamp(position);
}

}  // namespace

double SliderValue(double reference, int position) { return reference * position / 50.0; }

EditorResults ComputeResults(const EditorValues& ParEd)
{
    const TransportValues v = TransportOf(ParEd);
    EditorResults r;
    r.BetaFValid = Gain(InverseForwardGain, v, &r.BetaF);
    r.BetaRValid = Gain(InverseReverseGain, v, &r.BetaR);
    FloatFaultScope faults;
    const double current = SaturationCurrent(v);
    // Unlike a gain, a NaN current is invalid even without a fault.
    r.IS0Valid = !std::isnan(current) && !faults.Faulted(current);
    r.IS0 = r.IS0Valid ? current : 0;
    return r;
}

int PositionBetaF(double BetaF) { return Clamp(BetaF); }
int PositionBetaR(double BetaR) { return Decades(BetaR, 3); }
int PositionIS0(double IS0) { return Decades(IS0, 12); }

std::u16string ValueText(double value)
{
    if (std::isnan(value))
        return u"NAN";
    if (std::isinf(value))
        return value > 0 ? u"INF" : u"-INF";
    return platform::LocalNumber(value, std::chars_format::scientific, 2);
}

}  // namespace qimtra
