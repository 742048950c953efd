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

// The card's parameters; VAF and VAR are left out when the fit makes them infinite.
std::vector<CardParameter> CardParameters(const SpiceDevice& d, const EarlyFit& fit);

}  // namespace qimspice
