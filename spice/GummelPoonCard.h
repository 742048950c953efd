// The Gummel-Poon parameters of a device: each with its value and where it
// comes from, in the order the card lists them.
#pragma once

#include <string_view>
#include <vector>

#include "spice/EarlyFit.h"
#include "spice/SpiceDevice.h"

namespace qimspice {

// The model's thermal voltage k T / q is written with k = 1.38e-23 and
// q = 1.6e-19; simulators use the exact constants, whose k / q is smaller by
// this ratio. The card's emission coefficients and band gap carry it, so that
// its exponentials and its temperature law equal the model's.
inline constexpr double SimulatorBoltzmannK = 1.380649e-23;
inline constexpr double SimulatorChargeQ = 1.602176634e-19;
double ThermalVoltageRatio();

// The temperature the model's 300 K values belong to, as a card's TNOM.
inline constexpr double NominalTemperature_degC = 26.85;

struct CardParameter {
    std::string_view name;  // as SPICE simulators share it
    double value;
};

// Built-in voltage of a junction at 300 K: Ut ln(dopingProduct / ni^2).
double BuiltInVoltage300_V(const SpiceDevice& d, const JunctionData& j);

// The card's parameters with the forward transit time TF; VAF and VAR are
// left out when the fit makes them infinite.
std::vector<CardParameter> CardParameters(const SpiceDevice& d, const EarlyFit& fit, double TF_s);

// The card's reverse transit time: the model's base-collector diffusion
// capacitance (q/2)(QC/Ut) e^(V/nUt) as TR times the diode's conductance.
double ReverseTransitTime_s(const SpiceDevice& d);

// The depletion capacitance a Gummel-Poon card gives a junction: Cj0/(1 - V/Vj)^M
// below FC Vj (FC = 0.5, the default), SPICE's straight line above.
inline constexpr double GummelPoonFC = 0.5;
double GummelPoonDepletion_F(double V_V, double Cj0_F, double Vj_V, double M);

}  // namespace qimspice
