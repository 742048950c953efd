#include "fit/FitFields.h"

#include <algorithm>
#include <array>

namespace qimfit {

namespace {

using K = PointKind;
namespace Field = qimtra::Field;

// Ranges: silicon's diffusion constants (mobilities of 40 to 1400 cm2/Vs), the
// dopings of real base, emitter and collector regions, the widths and lengths
// of discrete parts from small-signal to power dies, and what the equations
// stay sensible with (emission coefficients from 1, Early voltages above the
// working voltages).
constexpr std::array<FitField, 29> kFields{{
    {Field::DN, 1.0e-4, 3.6e-3, {}, {}},
    {Field::NB, 1.0e21, 1.0e25, {}, {}},
    {Field::LE, 0.05e-6, 100e-6, {}, {}},
    {Field::WB, 0.1e-6, 30e-6, {}, {}},
    {Field::DP, 0.5e-4, 3.6e-3, {}, {}},
    {Field::LC, 0.5e-6, 500e-6, {}, {}},
    {Field::WE, 0.05e-6, 100e-6, {}, {}},
    {Field::NE, 1.0e23, 1.0e27, {}, {}},
    {Field::NC, 1.0e20, 1.0e24, {}, {}},
    {Field::TauE, 1.0e-12, 1.0e-2, K::Ft, {}},
    {Field::CjE0, 1.0e-14, 1.0e-7, K::Cib, {}},
    {Field::CjC0, 1.0e-14, 1.0e-8, K::Cob, {}},
    {Field::LB, 0.5e-6, 500e-6, {}, {}},
    {Field::Wc, 0.5e-6, 500e-6, {}, {}},
    {Field::RC, 1.0e-3, 1.0e3, {}, {}},
    {Field::RE, 1.0e-4, 1.0e2, {}, {}},
    {Field::RB, 1.0e-2, 1.0e4, {}, {}},
    {Field::VCB, 2.0, 3000.0, K::BVceo, K::BVcbo},
    {Field::NBV, 1.0, 12.0, K::BVceo, K::BVcbo},
    {Field::NCL, 1.0, 4.0, K::Icbo, {}},
    {Field::UA, 2.0, 5000.0, {}, {}},
    {Field::UB, 1.0, 1000.0, {}, {}},
    {Field::S, 1.0e-11, 1.0e-3, {}, {}},
    {Field::N, 1.0, 2.0, {}, {}},
    {Field::NEL, 1.0, 4.0, {}, {}},
    {Field::ISE, 1.0e-22, 1.0e-9, {}, {}},
    {Field::ISC, 1.0e-22, 1.0e-9, K::Icbo, {}},
    {Field::IKF, 1.0e-5, 1.0e3, {}, {}},
    {Field::IKR, 1.0e-6, 1.0e3, {}, {}},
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
        if ((f.index == Field::NEL || f.index == Field::ISE) && !LowCurrentGainGiven(d))
            continue;
        // The knee currents belong to the die that the current rating stands for.
        if ((f.index == Field::IKF || f.index == Field::IKR) && d.ratings.icMax_A)
            f.upper = std::min(f.upper, KneeCurrentsPerRating * *d.ratings.icMax_A);
        out.push_back(f);
    }
    return out;
}

}  // namespace qimfit
