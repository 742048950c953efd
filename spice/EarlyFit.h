// The card's Early voltages. The card divides the transport current by
// qb = q1 (1 + sqrt(1 + 4 q2)) / 2 with q1 = 1 / (1 - Vbc/VAF - Vbe/VAR); the
// model by qb = q1' + sqrt(q1'^2 + q2) with q1' = (1 + Vbc/UA + Vbe/UB) / 2, and
// it adds avalanche multiplication, which the card lacks. VAF and VAR are chosen
// so that the card's collector current deviates least, in the largest relative
// deviation, from the model's over the bench's default sweep.
#pragma once

#include <vector>

#include <functional>

#include "spice/DeviceAtTemperature.h"
#include "spice/SpiceDevice.h"

namespace qimspice {

// The stretch of the bench's curves the card is fitted to: 1 V up to 0.7 of
// the full-scale Vce, on every curve (Ib = 0 included), where Ic is at least 1 uA.
inline constexpr double FitVceLow_V = 1.0;
inline constexpr double FitVceHighShare = 0.7;
inline constexpr double FitIcLeast_A = 1e-6;
// Points per curve between those ends.
inline constexpr int FitVceSamples = 48;

struct EarlyFit {
    double VAF_V;           // infinite when the fit leaves the term out
    double VAR_V;           // infinite when the fit leaves the term out
    double worstDeviation;  // the largest |Ic card / Ic model - 1| the fit predicts
    double worstIb_A, worstVce_V;  // where it lies
    double vceLow_V, vceHigh_V;    // the stretch fitted
    int points;             // operating points used; 0 when none qualified (then VAF = UA, VAR = UB)
};

EarlyFit FitEarlyVoltages(const SpiceDevice& d, double TempC_degC);

// The largest relative deviation of a card with these Early voltages
// (infinite: the term left out) over the fit's points.
double WorstCardDeviation(const SpiceDevice& d, double TempC_degC, double VAF_V, double VAR_V);

// The bench's operating point of the model for base current Ib and source
// voltage Vce (1 ohm in series with the collector, Ib into the base), inside
// the series resistances.
struct BenchPoint {
    double Vbe_V, Vbc_V;  // forward junction voltages
    double ic_A;
};
BenchPoint SolveBenchPoint(const SpiceDevice& d, const Temperature& t, double Ib_A, double Vce_V);

// The model's bench points over the fit's stretch, which no card parameter
// changes: every curve of the bench (Ib = 0 among them), FitVceSamples source
// voltages from vceLow to vceHigh, where Ic is at least FitIcLeast_A.
struct ModelPoint {
    BenchPoint m;
    double Ib, Vce;
};
std::vector<ModelPoint> ModelPoints(const SpiceDevice& d, const Temperature& t, double vceLow_V, double vceHigh_V);

// The Vbe at which a card's base current (currents(Vbe, Vbc).ib_A, rising with
// Vbe below the bench's full scale) takes what the bench's source of Ib leaves
// beside its 1e8 ohm shunt, with the collector-emitter voltage held at
// VceInside inside the series resistances.
double CardBaseVoltage(const std::function<TerminalCurrents(double, double)>& currents, double Ib_A, double VceInside_V);

}  // namespace qimspice
