// What the model gives for each datasheet point: the same measurement on the
// model's DC circuit or capacitance lines.
#pragma once

#include <optional>
#include <vector>

#include "fit/Datasheet.h"
#include "fit/ModelDevice.h"

namespace qimfit {

// Datasheet points are measured at this temperature unless they name another.
inline constexpr double DatasheetTemperature_degC = 25.0;

// The model's value for every point (in order); nothing for a point whose
// measurement has no solution (or a record that cannot be evaluated).
std::vector<std::optional<double>> ModelValues(const StoredFields& record, const std::vector<DatasheetPoint>& points);

}  // namespace qimfit
