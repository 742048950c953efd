// The exact form: a subcircuit whose behavioural sources are the model's own
// device equations, line by line (ngspice syntax).
#pragma once

#include <string>

#include "spice/SpiceDevice.h"

namespace qimspice {

// The subcircuit `name` with the pins collector, base, emitter, without the
// header comment. It follows the simulator's temperature.
std::string WriteSubcircuit(const SpiceDevice& d, const std::string& name);

}  // namespace qimspice
