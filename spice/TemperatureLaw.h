// How the device's values follow the temperature, once as numbers for the
// fit and once as the expressions the subcircuit evaluates: the two are kept
// side by side so that they cannot part.
#pragma once

#include <string>

#include "spice/SpiceDevice.h"

namespace qimspice {

// The temperature-dependent values of the device equations at TempC.
struct Temperature {
    double TempC_degC;
    float TK_K;              // single precision, as the equations hold it
    float Ut_V;              // k TK / q, single precision
    double transportFactor;  // multiplies every transport saturation current
    double leakFactorBe;     // multiplies the base-emitter leakage saturation current
    double leakFactorBc;     // multiplies the base-collector leakage saturation current
};
Temperature AtTemperature(const SpiceDevice& d, double TempC_degC);

// The same in the subcircuit's expressions, at the simulator's temperature.
std::string TemperatureKelvinText();  // "(temper+273.15)"
std::string TransportFactorText(const SpiceDevice& d);
std::string LeakFactorText(const SpiceDevice& d, const JunctionValues& j);

}  // namespace qimspice
