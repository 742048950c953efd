// The fit of a stored record to a datasheet: a bounded nonlinear least-squares
// problem over the fields of FitFields(), solved with Eigen's Levenberg-Marquardt
// (MINPACK's method) on a log scale mapped into each field's range.
#pragma once

#include <optional>
#include <vector>

#include "fit/Datasheet.h"
#include "fit/FitFields.h"
#include "fit/ModelDevice.h"

namespace qimfit {

// How each point is judged once the fit is done.
inline constexpr double TypicalToleranceVoltage = 0.10;  // a typ-only voltage within 10 %
inline constexpr double TypicalToleranceOther = 0.20;    // any other typ-only value within 20 %

struct PointResult {
    DatasheetPoint point;
    std::optional<double> model;  // nothing: the measurement has no solution
    double reference = 0.0;       // typ, or the limit broken, or the nearest limit
    double deviation = 0.0;       // (model - reference) / reference; 0 inside min..max without typ
    bool met = false;
};

struct FitResult {
    StoredFields start{};
    StoredFields record{};
    std::vector<PointResult> points;
    bool met = false;          // every point met
    std::vector<BoundReached> bounds;  // what the fitted record holds at a limit of silicon
    int evaluations = 0;       // residual vectors computed
    double seconds = 0.0;      // wall time of the fit
};

// The record a fit starts from: `stored` (the record it will replace) or the
// built-in template of the datasheet's polarity scaled to its currents; then
// the type, the ratings and the breakdown voltages of the datasheet applied.
StoredFields StartRecord(const Datasheet& datasheet, const std::optional<StoredFields>& stored);

// The ratings and the type of the datasheet written into a record (fields 0,
// 23, 24, 31 to 35).
void ApplyRatings(const Datasheet& datasheet, StoredFields& record);

// Each point of the datasheet against the record.
std::vector<PointResult> Assess(const Datasheet& datasheet, const StoredFields& record);

FitResult FitDatasheet(const Datasheet& datasheet, const StoredFields& start);

}  // namespace qimfit
