// The fit's report as text lines: the table of every datasheet point with the
// model's value and its deviation, the summary, and the record's fields with
// what the fit changed.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "fit/Fitter.h"

namespace qimfit {

using LineSink = std::function<void(const std::string& line)>;

void ReportTable(const FitResult& fit, const LineSink& line);
// "fit met every point" or what failed, with the time and the evaluations;
// then a warning for each quantity that ends on a bound of silicon.
void ReportSummary(const FitResult& fit, const LineSink& line);
// "NBV (...) at its upper bound 6 (3 to 6)": one bound reached, as a warning and
// a failure name it.
std::string BoundText(const BoundReached& bound);
// Every field of the record; with `stored` (the record it replaces), a field
// that changes shows the stored value beside it; a fitted field (of `fitted`)
// shows its range.
void ReportRecord(const StoredFields& record, const std::optional<StoredFields>& stored,
                  const std::vector<FitField>& fitted, const LineSink& line);

}  // namespace qimfit
