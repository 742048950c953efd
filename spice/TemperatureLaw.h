// How the device's values follow the temperature in the subcircuit's
// expressions, at the simulator's temperature: the same law as the model's
// (model/TemperatureLaw.h), written as text. The numbers at one temperature
// come from the device itself (Device::TermsAt).
#pragma once

#include <string>

#include "spice/SpiceDevice.h"

namespace qimspice {

// The terms of the equations at one temperature, as the model computes them.
using Temperature = qimtra::DeviceTemperature;

std::string TemperatureKelvinText();  // "(temper+273.15)"
// F = (TK / 300)^3 e^(Eg q / k (1/300 - 1/TK)) of band gap Eg.
std::string SaturationLawText(double Eg_eV);
// F of the transport current, which every saturation current and stored charge follows.
std::string TransportFactorText(const SpiceDevice& d);
std::string LeakFactorText(const SpiceDevice& d, const JunctionData& j);

}  // namespace qimspice
