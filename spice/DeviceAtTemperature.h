// The device's DC currents at one temperature, evaluated by the model's own
// lines: the currents that the subcircuit reproduces and that the card's
// Early voltages are fitted to.
#pragma once

#include "spice/SpiceDevice.h"
#include "spice/TemperatureLaw.h"

namespace qimspice {

// Branch currents of the intrinsic transistor (inside the series
// resistances) for the forward junction voltages Vbe and Vbc (positive in
// forward bias for both types), in the sense of a forward-biased transistor:
// into the base and into the collector. Not a number where a line refuses.
struct TerminalCurrents {
    double ib_A;
    double ic_A;
};
TerminalCurrents ModelCurrents(const SpiceDevice& d, const Temperature& t, double Vbe_V, double Vbc_V);

}  // namespace qimspice
