/*
 * Scans a record's numeric fields in index order and stops at the first one that cannot be
 * simulated, giving its index, its value and a reason. Whether a negative value is a fault depends
 * on the field: an empty reason from the switch lets it pass.
 */
#include "model/RecordCheck.h"

#include <cmath>

#include "model/TransistorFields.h"

namespace qimtra {

namespace {

// The fields that hold a magnitude, with what the message calls it.
std::string_view NegativeReason(int index)
{
    switch (index) {
    case Field::NB: case Field::NE: case Field::NC: return "a doping cannot be negative";
    case Field::DN: case Field::DP: return "a diffusion constant cannot be negative";
    case Field::LE: case Field::LC: case Field::LB: return "a diffusion length cannot be negative";
    case Field::WB: case Field::WE: case Field::Wc: return "a width cannot be negative";
    case Field::S: return "an area cannot be negative";
    case Field::TauE: case Field::TauC: return "a lifetime cannot be negative";
    case Field::RC: case Field::RE: case Field::RB: return "a series resistance cannot be negative";
    default: return {};
    }
}

}  // namespace

std::optional<FieldFault> UnsimulatableField(const double* fields)
{
    for (int k = 0; k < TransistorFieldCount; ++k) {
        const double value = fields[k];
        // Tested before the sign, so minus infinity is reported as not finite; a NaN would pass
        // the comparison below unnoticed.
        if (!std::isfinite(value))
            return FieldFault{k, value, "not a finite number"};
        if (value < 0.0)
            if (const std::string_view why = NegativeReason(k); !why.empty())
                return FieldFault{k, value, why};
    }
    return std::nullopt;
}

}  // namespace qimtra
