#include "model/RecordCheck.h"

#include <cmath>

#include "model/TransistorFields.h"

namespace qimtra {

namespace {

// The fields that hold a magnitude, with what the message calls it.
std::string_view NegativeReason(int index)
{
    switch (index) {
    case 2: case 8: case 9: return "a doping cannot be negative";
    case 1: case 5: return "a diffusion constant cannot be negative";
    case 3: case 6: case 16: return "a diffusion length cannot be negative";
    case 4: case 7: case 17: return "a width cannot be negative";
    case 29: return "an area cannot be negative";
    case 10: case 11: return "a lifetime cannot be negative";
    case 18: case 19: case 20: return "a series resistance cannot be negative";
    default: return {};
    }
}

}  // namespace

std::optional<FieldFault> UnsimulatableField(const double* fields)
{
    for (int k = 0; k < TransistorFieldCount; ++k) {
        const double value = fields[k];
        if (!std::isfinite(value))
            return FieldFault{k, value, "not a finite number"};
        if (value < 0.0)
            if (const std::string_view why = NegativeReason(k); !why.empty())
                return FieldFault{k, value, why};
    }
    return std::nullopt;
}

}  // namespace qimtra
