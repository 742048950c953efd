#include "fit/FitFields.h"

#include <algorithm>
#include <array>

namespace qimfit {

namespace {

using K = PointKind;

// Ranges: silicon's diffusion constants (mobilities of 40 to 1400 cm2/Vs), the
// dopings of real base, emitter and collector regions, the widths and lengths
// of discrete parts from small-signal to power dies, and what the equations
// stay sensible with (emission coefficients from 1, Early voltages above the
// working voltages).
constexpr std::array<FitField, 27> kFields{{
    {1, 1.0e-4, 3.6e-3, {}, {}},       // DN
    {2, 1.0e21, 1.0e25, {}, {}},       // NB
    {3, 0.05e-6, 100e-6, {}, {}},      // LE
    {4, 0.1e-6, 30e-6, {}, {}},        // WB
    {5, 0.5e-4, 3.6e-3, {}, {}},       // DP
    {6, 0.5e-6, 500e-6, {}, {}},       // LC
    {8, 1.0e23, 1.0e27, {}, {}},       // NE
    {9, 1.0e20, 1.0e24, {}, {}},       // NC
    {10, 1.0e-12, 1.0e-2, K::Ft, {}},  // TauE
    {14, 1.0e-14, 1.0e-7, K::Cib, {}}, // CjE0
    {15, 1.0e-14, 1.0e-8, K::Cob, {}}, // CjC0
    {16, 0.5e-6, 500e-6, {}, {}},      // LB
    {18, 1.0e-3, 1.0e3, {}, {}},       // RC
    {19, 1.0e-4, 1.0e2, {}, {}},       // RE
    {20, 1.0e-2, 1.0e4, {}, {}},       // RB
    {21, 2.0, 3000.0, K::BVceo, K::BVcbo},  // VCB
    {22, 1.0, 12.0, K::BVceo, K::BVcbo},    // NBV
    {25, 1.0, 4.0, K::Icbo, {}},       // NCL
    {26, 2.0, 5000.0, {}, {}},         // UA
    {27, 1.0, 1000.0, {}, {}},         // UB
    {29, 1.0e-11, 1.0e-3, {}, {}},     // S
    {30, 1.0, 2.0, {}, {}},            // N
    {38, 1.0, 4.0, {}, {}},            // NEL
    {39, 1.0e-22, 1.0e-9, {}, {}},     // ISE
    {40, 1.0e-22, 1.0e-9, K::Icbo, {}},  // ISC
    {41, 1.0e-5, 1.0e3, {}, {}},       // IKF
    {42, 1.0e-6, 1.0e3, {}, {}},       // IKR
}};

bool LowCurrentGainGiven(const Datasheet& d)
{
    double smallest = 0.0, largest = 0.0;
    for (const DatasheetPoint& p : d.points)
        if (p.kind == PointKind::Hfe) {
            smallest = smallest == 0.0 ? p.ic : std::min(smallest, p.ic);
            largest = std::max(largest, p.ic);
        }
    return smallest <= 0.01 * largest;
}

}  // namespace

std::span<const FitField> FitFields() { return kFields; }

std::vector<FitField> FieldsToFit(const Datasheet& d)
{
    auto has = [&](PointKind k) {
        return std::any_of(d.points.begin(), d.points.end(), [&](const DatasheetPoint& p) { return p.kind == k; });
    };
    std::vector<FitField> out;
    for (FitField f : FitFields()) {
        if (!((!f.needs && !f.orNeeds) || (f.needs && has(*f.needs)) || (f.orNeeds && has(*f.orNeeds))))
            continue;
        // The base-emitter leakage shapes the gain at small currents only: without
        // an hFE point two decades below the largest, the datasheet says nothing of it.
        if ((f.index == 38 || f.index == 39) && !LowCurrentGainGiven(d))
            continue;
        // The knee currents belong to the die that the current rating stands for.
        if ((f.index == 41 || f.index == 42) && d.ratings.icMax_A)
            f.upper = std::min(f.upper, KneeCurrentsPerRating * *d.ratings.icMax_A);
        out.push_back(f);
    }
    return out;
}

}  // namespace qimfit
