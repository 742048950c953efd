// The stored fields the fit may move, each with the physical range it keeps
// within (SI units, as the field table of the record gives them) and the kind
// of datasheet point without which it stays as it starts.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "fit/Datasheet.h"
#include "model/TransistorFields.h"

namespace qimfit {

struct FitField {
    int index;             // the record's numeric field
    double lower, upper;   // physical range; the fit moves the field on a log scale within it
    std::optional<PointKind> needs;        // fitted only when the datasheet has such a point
    std::optional<PointKind> orNeeds;      // ... or one of this kind
};

std::span<const FitField> FitFields();

// With a current rating, the knee currents stay below this many times it.
inline constexpr double KneeCurrentsPerRating = 5.0;
// The largest forward gain BetaF the fit lets the construction data give: the
// super-beta parts reach a few thousand.
inline constexpr double LargestForwardGain = 3000.0;
// The smallest reverse gain BetaR: datasheets do not give it, and real parts
// lie between about 0.1 and 10.
inline constexpr double SmallestReverseGain = 0.1;

// The fields that a datasheet lets the fit move.
std::vector<FitField> FieldsToFit(const Datasheet& datasheet);

}  // namespace qimfit
