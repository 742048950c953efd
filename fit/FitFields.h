// The stored fields the fit may move, each with the range that silicon
// transistors span (SI units, as the field table of the record gives them) and
// the kind of datasheet point without which it stays as it starts; and the
// relations between fields that a silicon part keeps.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fit/Datasheet.h"
#include "fit/ModelDevice.h"

namespace qimfit {

struct FitField {
    int index;             // the record's numeric field
    double lower, upper;   // physical range; the fit moves the field on a log scale within it
    std::optional<PointKind> needs;        // fitted only when the datasheet has such a point
    std::optional<PointKind> orNeeds;      // ... or one of this kind
};

// The ranges of every field the fit may move, before a datasheet narrows them
// (polarity, current rating).
std::span<const FitField> FitFields();

// The junction area S holds the part's current rating (or, without one, twice
// its largest test current) at a current density between these (10 A/cm2 to
// 10 kA/cm2: from high-voltage power dies to small-signal ones at their limit).
inline constexpr double SmallestRatedDensity_A_per_m2 = 3e5;
inline constexpr double LargestRatedDensity_A_per_m2 = 1e8;
// The knee currents lie between these shares of the current rating.
inline constexpr double SmallestKneeCurrentPerRating = 0.01;
inline constexpr double SmallestReverseKneeCurrentPerRating = 0.001;
inline constexpr double KneeCurrentsPerRating = 5.0;
// The largest forward gain BetaF the fit lets the construction data give: the
// super-beta parts reach a few thousand.
inline constexpr double LargestForwardGain = 3000.0;
// The smallest reverse gain BetaR: datasheets do not give it, and real parts
// lie between about 0.1 and 10.
inline constexpr double SmallestReverseGain = 0.1;
// The Early voltage stays this far above the avalanche voltage: the model's
// base charge vanishes where Vbc reaches it, and a part punches through only
// above its breakdown.
inline constexpr double EarlyVoltagePerAvalanche = 1.05;

// The Early voltage's range reaches at least this many times the largest
// breakdown voltage the datasheet gives (the avalanche voltage lies up to about
// 3.8 times BVceo with the exponents of silicon).
inline constexpr double EarlyVoltageRoomPerBreakdown = 4.0;
// The largest breakdown voltage of the datasheet: its points and ratings; 0 when none.
double LargestBreakdownGiven_V(const Datasheet& datasheet);

// The largest avalanche voltage a silicon base-collector junction with the
// collector doping NC (per m3) can have: the one-sided abrupt junction's
// 60 V x (NC / 1e16 cm-3)^(-3/4) x (Eg / 1.1 eV)^(3/2).
double LargestAvalancheVoltage_V(double collectorDoping_per_m3, double bandGap_eV);

// "3 to 6", "1e+22 to 1e+25 1/m3": a field's range as the report gives it.
std::string RangeText(const FitField& field);

// The current the die is scaled to: the rating, else twice the largest test current.
double RatedCurrent_A(const Datasheet& datasheet);

// The fields that a datasheet lets the fit move, with their ranges for its part.
std::vector<FitField> FieldsToFit(const Datasheet& datasheet);

// A field or a relation that the fitted record holds at its limit.
struct BoundReached {
    std::string what;   // "field 22 NBV (exponent of the breakdown multiplication)"
    bool upper;         // at the upper end
    double limit;       // the bound's value
    std::string range;  // "3 to 6" or the relation
};

// Every fitted field of `record` that lies on a bound of `fields` (within 0.2 %
// of its log range), and every relation of the fit that it holds at its limit.
std::vector<BoundReached> BoundsReached(const std::vector<FitField>& fields, const StoredFields& record);

}  // namespace qimfit
