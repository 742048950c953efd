// What makes a device that can be simulated impossible to export: a junction
// area of 0 (every saturation current and stored charge 0, and the card's
// transit times 0/0), or a quantity the card or the subcircuit writes that is
// not a finite number. SPICE would read neither.
#pragma once

#include <optional>
#include <string>

#include "spice/SpiceDevice.h"

namespace qimspice {

// Why `d` cannot be exported, naming the quantity and the record's fields it
// comes from ("field 29 S (junction area) is 0"); nothing when both forms can
// be written.
std::optional<std::string> ExportRefusal(const SpiceDevice& d);

}  // namespace qimspice
