// What makes a stored record impossible to simulate before any formula runs:
// a numeric field that is not a finite number, or a negative value of a
// quantity that is a magnitude (dopings, diffusion constants, lengths, widths,
// the area, the lifetimes, the series resistances). Zero values are not
// judged here: some mean "none", and the zero checks of creation and of the
// device equations name the others.
#pragma once

#include <optional>
#include <string_view>

namespace qimtra {

struct FieldFault {
    int index;              // the field, 0..42
    double value;           // its value
    std::string_view why;   // "not a finite number", "a doping cannot be negative", ...
};

// The first faulty field among fields[0..42], in index order; none when the
// record may be simulated as far as this check goes.
std::optional<FieldFault> UnsimulatableField(const double* fields);

}  // namespace qimtra
