// The stored fields the fit may move, each with the physical range it keeps
// within (SI units, as the field table of the record gives them) and the kind
// of datasheet point without which it stays as it starts.
#pragma once

#include <optional>
#include <span>

#include "fit/Datasheet.h"

namespace qimfit {

struct FitField {
    int index;             // the record's numeric field
    double lower, upper;   // physical range; the fit moves the field on a log scale within it
    std::optional<PointKind> needs;        // fitted only when the datasheet has such a point
    std::optional<PointKind> orNeeds;      // ... or one of this kind
};

std::span<const FitField> FitFields();

// The fields that a datasheet lets the fit move.
std::vector<FitField> FieldsToFit(const Datasheet& datasheet);

}  // namespace qimfit
