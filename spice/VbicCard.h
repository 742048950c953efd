// The VBIC card (ngspice's bipolar level 4): the model's core, junctions,
// series resistances and constant capacitances in VBIC's parameters, which,
// unlike Gummel-Poon's, carry avalanche multiplication. The multiplication's
// AVC1 and AVC2 are fitted to the model's M - 1 over the bench's Vce stretch,
// then VEF and VER to the bench's curves as the Gummel-Poon card's VAF and VAR
// are. The card is written for the export temperature (TNOM): its saturation
// currents and built-in voltages are the model's there, and EA, XIS, XII, XIN
// carry the model's temperature law to other temperatures.
#pragma once

#include <vector>

#include "spice/GummelPoonCard.h"
#include "spice/SpiceDevice.h"

namespace qimspice {

// VBIC's defaults that the card relies on: the depletion charge's linear
// stretch above FC times the built-in voltage, and the high-injection
// exponent NKF.
inline constexpr double VbicFC = 0.9;
inline constexpr double VbicNKF = 0.5;

struct VbicFit {
    double VEF_V, VER_V;  // infinite: the term left out
    double AVC1, AVC2;    // AVC1 = 0: no multiplication (no breakdown voltage)
    double ME, MC;        // grading exponents of the depletion charges (below)
    double IKF_A;         // the forward knee current
    double worstDeviation;         // the largest |Ic card / Ic model - 1| predicted
    double worstIb_A, worstVce_V;  // where it lies
    double vceLow_V, vceHigh_V;    // the stretch fitted
    int points;                    // 0: no point qualified (then VEF = UA, VER = UB)
};

VbicFit FitVbic(const SpiceDevice& d, double TempC_degC);

// The card's parameters at TNOM = TempC_degC, TF the forward transit time.
std::vector<CardParameter> VbicParameters(const SpiceDevice& d, const VbicFit& fit, double TempC_degC, double TF_s);

// The card's DC terminal currents and its forward charge over TF at the inner
// junction voltages (forward magnitudes), at TNOM, in the model's units.
struct VbicPoint {
    double ib_A, ic_A;
    double forwardCharge_A;  // Itzf / qb, whose derivative times TF is the diffusion capacitance
};
VbicPoint VbicCurrents(const SpiceDevice& d, const VbicFit& fit, double TempC_degC, double Vbe_V, double Vbc_V);

// VBIC's normalized depletion charge of a junction and its derivative (the
// capacitance over Cj0): P/(1-M) (1 - (1 - V/P)^(1-M)) up to FC P, a
// quadratic beyond.
double VbicDepletionCharge(double V_V, double P_V, double M);
double VbicDepletionCapacitance(double V_V, double P_V, double M);

}  // namespace qimspice
