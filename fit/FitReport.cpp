/*
 * Lays out a finished fit as lines of text and hands each to the caller's sink, keeping no state
 * between calls. The table and the record pad their cells to fixed widths, so a heading and its
 * rows must use the same widths to line up. The wording of a reached bound is shared by the
 * summary's warnings and the error that the exported entry sends.
 */
#include "fit/FitReport.h"

#include <algorithm>
#include <cstdio>

#include "fit/EngineeringText.h"
#include "model/TransistorFields.h"

namespace qimfit {

namespace {

std::string Limit(const std::optional<double>& v, const char* unit)
{
    return v ? EngineeringText(*v, unit) : "-";
}

std::string Padded(std::string text, size_t width)
{
    // A text as long as the column or longer is kept whole, so it pushes the rest of its row right
    // instead of losing characters.
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string Percent(double fraction)
{
    char text[32];
    // The sign is printed in both directions: 0.012 gives "+1.2%".
    std::snprintf(text, sizeof text, "%+.1f%%", 100.0 * fraction);
    return text;
}

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

}  // namespace

void ReportTable(const FitResult& fit, const LineSink& line)
{
    line(Padded("Point", 10) + Padded("Conditions", 24) + Padded("Min", 10) + Padded("Typ", 10) + Padded("Max", 10) +
         Padded("Model", 10) + Padded("Residual", 10) + "Met");
    for (const PointResult& p : fit.points) {
        const char* unit = PointKindUnit(p.point.kind);
        // A point without a model value still gets its row, with "none" and "-" in place of the
        // value and the deviation.
        line(Padded(PointKindName(p.point.kind), 10) + Padded(PointConditions(p.point), 24) +
             Padded(Limit(p.point.limits.min, unit), 10) + Padded(Limit(p.point.limits.typ, unit), 10) +
             Padded(Limit(p.point.limits.max, unit), 10) +
             Padded(p.model ? EngineeringText(*p.model, unit) : "none", 10) +
             Padded(p.model ? Percent(p.deviation) : "-", 10) + (p.met ? "yes" : "NO"));
    }
}

void ReportSummary(const FitResult& fit, const LineSink& line)
{
    int missed = 0;
    for (const PointResult& p : fit.points)
        missed += p.met ? 0 : 1;
    char timing[96];
    std::snprintf(timing, sizeof timing, " (%.2f s, %d evaluations)", fit.seconds, fit.evaluations);
    if (missed == 0)
        line("The fit meets every point of the datasheet" + std::string(timing) + ".");
    else
        line("The fit FAILED: " + std::to_string(missed) + " of " + std::to_string(fit.points.size()) +
             " points are not met by the best fit" + timing + ".");
    for (const BoundReached& b : fit.bounds)
        line("Warning: " + BoundText(b) + ".");
}

std::string BoundText(const BoundReached& b)
{
    // With an upper limit of 6 and the range "3 to 6" the text ends in "upper bound 6 (silicon: 3
    // to 6)".
    return b.what + " ends on its " + (b.upper ? "upper" : "lower") + " bound " + Number(b.limit) + " (silicon: " +
           b.range + ")";
}

void ReportRecord(const StoredFields& record, const std::optional<StoredFields>& stored,
                  const std::vector<FitField>& fitted, const LineSink& line)
{
    line(Padded("Field", 7) + Padded("Name", 8) + Padded("Unit", 12) + Padded("Value", 14) +
         (stored ? Padded("Stored", 14) : "") + "Fitted within");
    int changed = 0;
    for (const qimtra::TransistorField& f : qimtra::TransistorFieldTable) {
        const std::string now = Number(record[f.index]);
        // Compared as printed, at six significant digits: 1 and 1.0000001 both give "1", so such a
        // field counts as unchanged.
        const bool changes = stored && Number((*stored)[f.index]) != now;
        changed += changes ? 1 : 0;
        const auto range = std::find_if(fitted.begin(), fitted.end(), [&](const FitField& g) { return g.index == f.index; });
        std::string text = Padded(std::to_string(f.index), 7) + Padded(std::string(f.name), 8) +
                           Padded(std::string(f.unit), 12) + Padded(now, 14) +
                           (stored ? Padded(changes ? Number((*stored)[f.index]) : "", 14) : "") +
                           (range != fitted.end() ? RangeText(*range) : "");
        // A row without a range ends in padding, which is cut here; the field number at its start
        // ensures that a non-space is found.
        text.erase(text.find_last_not_of(' ') + 1);
        line(text);
    }
    if (stored)
        line(std::to_string(changed) + " of " + std::to_string(record.size()) + " fields change.");
}

}  // namespace qimfit
