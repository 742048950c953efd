#include "fit/FitFields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "model/Derivation.h"

namespace qimfit {

namespace {

using K = PointKind;
namespace Field = qimtra::Field;

// The ranges of silicon transistors, from small-signal to power and
// high-voltage dies (fit/README.md gives the reasons): diffusion constants of
// electrons (up to 36 cm2/s) and holes (up to 12 cm2/s), set by polarity in
// FieldsToFit; base dopings of 1e16 to 1e19 cm-3, emitters of 1e18 to 1e21,
// collectors of 1e13 to 1e17; the widths and diffusion lengths of diffused and
// epitaxial layers; avalanche exponents of 3 to 6; emission coefficients of
// the transport current near 1 and of the leakage terms from 1 to 3; Early
// voltages of tens to hundreds of volts.
constexpr std::array<FitField, 29> kFields{{
    {Field::DN, 1.0e-4, 3.6e-3, {}, {}},
    {Field::NB, 1.0e22, 1.0e25, {}, {}},
    {Field::LE, 0.05e-6, 50e-6, {}, {}},
    {Field::WB, 0.1e-6, 30e-6, {}, {}},
    {Field::DP, 0.5e-4, 3.6e-3, {}, {}},
    {Field::LC, 1e-6, 300e-6, {}, {}},
    {Field::WE, 0.05e-6, 20e-6, {}, {}},
    {Field::NE, 1.0e24, 1.0e27, {}, {}},
    {Field::NC, 1.0e19, 1.0e23, {}, {}},
    {Field::TauE, 1.0e-12, 1.0e-3, K::Ft, {}},
    {Field::CjE0, 1.0e-14, 1.0e-7, K::Cib, {}},
    {Field::CjC0, 1.0e-14, 1.0e-8, K::Cob, {}},
    {Field::LB, 1e-6, 300e-6, {}, {}},
    {Field::Wc, 1e-6, 200e-6, {}, {}},
    {Field::RC, 1.0e-3, 1.0e3, {}, {}},
    {Field::RE, 1.0e-4, 1.0e2, {}, {}},
    {Field::RB, 1.0e-2, 1.0e4, {}, {}},
    {Field::VCB, 2.0, 3000.0, K::BVceo, K::BVcbo},
    {Field::NBV, 3.0, 6.0, K::BVceo, K::BVcbo},
    {Field::NCL, 1.0, 3.0, K::Icbo, {}},
    {Field::UA, 10.0, 1000.0, {}, {}},
    {Field::UB, 3.0, 100.0, {}, {}},
    {Field::S, 1.0e-11, 1.0e-3, {}, {}},
    {Field::N, 1.0, 1.1, {}, {}},
    {Field::NEL, 1.0, 3.0, {}, {}},
    {Field::ISE, 1.0e-22, 1.0e-9, {}, {}},
    {Field::ISC, 1.0e-22, 1.0e-9, K::Icbo, {}},
    {Field::IKF, 1.0e-5, 1.0e3, {}, {}},
    {Field::IKR, 1.0e-6, 1.0e3, {}, {}},
}};

// The voltage a series resistance takes at the rated current: the collector's
// (epitaxial layer and substrate) 10 mV to 10 V, the emitter's 3 mV to 1 V, the
// base's (spreading under the emitter) 0.1 V to 100 V.
struct SeriesDrop {
    int index;
    double lower_V, upper_V;
};
constexpr SeriesDrop kSeriesDrops[] = {{Field::RC, 0.01, 10.0}, {Field::RE, 0.003, 1.0}, {Field::RB, 0.1, 100.0}};

// Holes in silicon move at about a third of the electrons' speed.
constexpr double LargestHoleDiffusion_m2_per_s = 1.2e-3;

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

void Narrow(FitField& f, double lower, double upper)
{
    f.lower = std::max(f.lower, lower);
    f.upper = std::min(f.upper, upper);
}

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", v);
    return text;
}

std::string FieldName(int index)
{
    const qimtra::TransistorField& f = qimtra::TransistorFieldTable[index];
    return "field " + std::to_string(index) + " " + std::string(f.name) + " (" + std::string(f.meaning) + ")";
}

}  // namespace

std::span<const FitField> FitFields() { return kFields; }

std::string RangeText(const FitField& f)
{
    const std::string_view unit = qimtra::TransistorFieldTable[f.index].unit;
    return Number(f.lower) + " to " + Number(f.upper) + (unit.empty() ? "" : " " + std::string(unit));
}

double LargestAvalancheVoltage_V(double nc, double eg)
{
    return 60.0 * std::pow(nc / 1e22, -0.75) * std::pow(eg / 1.1, 1.5);
}

double RatedCurrent_A(const Datasheet& d)
{
    if (d.ratings.icMax_A)
        return *d.ratings.icMax_A;
    double largest = 0.0;
    for (const DatasheetPoint& p : d.points)
        largest = std::max(largest, p.ic);
    return 2 * largest;
}

double LargestBreakdownGiven_V(const Datasheet& d)
{
    double largest = std::max(d.ratings.vcbo_V.value_or(0.0), d.ratings.vceo_V.value_or(0.0));
    for (const DatasheetPoint& p : d.points)
        if (p.kind == PointKind::BVceo || p.kind == PointKind::BVcbo)
            largest = std::max({largest, p.limits.min.value_or(0.0), p.limits.typ.value_or(0.0),
                                p.limits.max.value_or(0.0)});
    return largest;
}

std::vector<FitField> FieldsToFit(const Datasheet& d)
{
    auto has = [&](PointKind k) {
        return std::any_of(d.points.begin(), d.points.end(), [&](const DatasheetPoint& p) { return p.kind == k; });
    };
    const double rated = RatedCurrent_A(d);
    const bool npn = d.polarity == Polarity::Npn;
    std::vector<FitField> out;
    for (FitField f : FitFields()) {
        if (!((!f.needs && !f.orNeeds) || (f.needs && has(*f.needs)) || (f.orNeeds && has(*f.orNeeds))))
            continue;
        // The base-emitter leakage shapes the gain at small currents only: without
        // an hFE point two decades below the largest, the datasheet says nothing of it.
        if ((f.index == Field::NEL || f.index == Field::ISE) && !LowCurrentGainGiven(d))
            continue;
        // Holes are the base's minority carriers in a PNP, the emitter's and collector's in an NPN.
        if ((f.index == Field::DN && !npn) || (f.index == Field::DP && npn))
            Narrow(f, f.lower, LargestHoleDiffusion_m2_per_s);
        if (rated > 0.0) {
            // The die that the current rating stands for: its area and knee currents.
            if (f.index == Field::S)
                Narrow(f, rated / LargestRatedDensity_A_per_m2, rated / SmallestRatedDensity_A_per_m2);
            if (f.index == Field::IKF)
                Narrow(f, SmallestKneeCurrentPerRating * rated, KneeCurrentsPerRating * rated);
            if (f.index == Field::IKR)
                Narrow(f, SmallestReverseKneeCurrentPerRating * rated, KneeCurrentsPerRating * rated);
            // The series resistances by the voltage they take at the rated current.
            for (const SeriesDrop& drop : kSeriesDrops)
                if (f.index == drop.index)
                    Narrow(f, drop.lower_V / rated, drop.upper_V / rated);
        }
        // A high-voltage part needs its Early voltage above its avalanche voltage.
        if (f.index == Field::UA)
            f.upper = std::max(f.upper, EarlyVoltageRoomPerBreakdown * LargestBreakdownGiven_V(d));
        out.push_back(f);
    }
    return out;
}

std::vector<BoundReached> BoundsReached(const std::vector<FitField>& fields, const StoredFields& r)
{
    constexpr double Share = 0.002;  // of the log range
    std::vector<BoundReached> out;
    for (const FitField& f : fields) {
        const double span = std::log(f.upper / f.lower);
        const double share = std::log(r[f.index] / f.lower) / span;
        const std::string range = RangeText(f);
        if (share <= Share)
            out.push_back({FieldName(f.index), false, f.lower, range});
        else if (share >= 1.0 - Share)
            out.push_back({FieldName(f.index), true, f.upper, range});
    }
    // The relations: each is kept 2 % inside its limit, so 1 % tells that it holds the fit.
    constexpr double Near = 1.01;
    if (const auto derived = qimtra::DeriveFromRecord(r.data())) {
        if (derived->BetaF * Near >= LargestForwardGain)
            out.push_back({"the forward gain BetaF of the construction data", true, LargestForwardGain,
                           "at most " + Number(LargestForwardGain)});
        if (derived->BetaR <= SmallestReverseGain * Near)
            out.push_back({"the reverse gain BetaR of the construction data", false, SmallestReverseGain,
                           "at least " + Number(SmallestReverseGain)});
    }
    if (r[Field::UA] <= EarlyVoltagePerAvalanche * r[Field::VCB] * Near)
        out.push_back({FieldName(Field::UA), false, EarlyVoltagePerAvalanche * r[Field::VCB],
                       "at least " + Number(EarlyVoltagePerAvalanche) + " x VCB"});
    const double largest = LargestAvalancheVoltage_V(r[Field::NC], r[Field::Eg]);
    if (r[Field::VCB] * Near >= largest)
        out.push_back({FieldName(Field::VCB), true, largest,
                       "at most what the collector doping NC allows a silicon junction (" + Number(largest) +
                           " V)"});
    return out;
}

}  // namespace qimfit
