// The card's forward transit time matched to the model's transition frequency
// fT = gm / (2 pi (Cbe + Cbc)) at the fit's middle operating point (the bench's
// middle base-current curve in the middle of the fitted Vce stretch), not only to its DC: TF is
// what the card's capacitance lacks there, over the derivative of the charge
// TF multiplies.
#pragma once

#include <functional>

#include "spice/DeviceAtTemperature.h"
#include "spice/SpiceDevice.h"

namespace qimspice {

// A card as the match needs it, at the inner junction voltages (forward
// magnitudes): its DC currents, the current whose derivative times TF is its
// diffusion capacitance, and the rest of its capacitance.
struct CardSmallSignal {
    std::function<TerminalCurrents(double Vbe_V, double Vbc_V)> currents;
    std::function<double(double Vbe_V, double Vbc_V)> forwardCharge_A;
    std::function<double(double Vbe_V, double Vbc_V)> otherCapacitance_F;
};

struct TransitMatch {
    double TF_s = 0.0;   // 0 when the card's other capacitance alone is already more than the model's fT allows
    double fT_Hz = 0.0;  // the model's, at the point; 0 when it has none there
    double Ib_A = 0.0, Vce_V = 0.0, Ic_A = 0.0;  // the point
};

TransitMatch MatchTransitTime(const SpiceDevice& d, double TempC_degC, const CardSmallSignal& card);

}  // namespace qimspice
