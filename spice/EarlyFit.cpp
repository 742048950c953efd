#include "spice/EarlyFit.h"

#include <cmath>
#include <limits>
#include <vector>

#include "spice/CardCurrents.h"
#include "spice/MinimaxFit.h"

namespace qimspice {

namespace {

constexpr double kBenchSourceResistance_Ohm = 1.0;
constexpr double kBenchBaseShunt_Ohm = 1e8;  // in parallel with the base current source
constexpr int kBisections = 60;
constexpr double kInfinite = std::numeric_limits<double>::infinity();

// The x in [lo, hi] where the increasing function f crosses 0.
template <class F>
double Bisect(double lo, double hi, F f)
{
    for (int k = 0; k < kBisections; ++k) {
        const double mid = 0.5 * (lo + hi);
        (f(mid) < 0.0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// Vbe at which the base takes what the source's Ib leaves beside its shunt,
// with the collector-emitter voltage Vce held inside; the base current rises
// with Vbe below the bench's full-scale Vce.
template <class Currents>
double BaseVoltage(Currents currents, double Ib_A, double VceInside_V)
{
    return Bisect(-1.0, 2.0, [&](double Vbe) {
        return currents(Vbe, Vbe - VceInside_V).ib_A + Vbe / kBenchBaseShunt_Ohm - Ib_A;
    });
}

// One sample of the fit: the card's collector current is
// A (1 - Vbc u - Vbe w) - B with u = 1/VAF, w = 1/VAR; the model's is ic.
struct Sample {
    double A, B, Vbe, Vbc, ic, Ib, Vce;
};

double Residual(const Sample& s, double u, double w) { return (s.A * (1.0 - s.Vbc * u - s.Vbe * w) - s.B) / s.ic - 1.0; }

// Minimax on the samples: residual i = a_i u + b_i w - c_i exactly.
MinimaxSolution FitReciprocals(const std::vector<Sample>& samples, bool freeU, bool freeW)
{
    std::vector<MinimaxRow> rows;
    for (const Sample& s : samples)
        rows.push_back({-s.A * s.Vbc / s.ic, -s.A * s.Vbe / s.ic, 1.0 - (s.A - s.B) / s.ic});
    return Minimax(rows, freeU, freeW, [&](size_t i, double u, double w) { return Residual(samples[i], u, w); });
}

}  // namespace

double CardBaseVoltage(const std::function<TerminalCurrents(double, double)>& currents, double Ib_A, double VceInside_V)
{
    return BaseVoltage(currents, Ib_A, VceInside_V);
}

BenchPoint SolveBenchPoint(const SpiceDevice& d, const Temperature& t, double Ib_A, double Vce_V)
{
    const auto currents = [&](double Vbe, double Vbc) { return ModelCurrents(d, t, Vbe, Vbc); };
    const double seriesC = kBenchSourceResistance_Ohm + d.Resistance_Ohm(Element::CollectorResistance) + d.Resistance_Ohm(Element::EmitterResistance);
    // The voltage inside rises with the collector current it draws, so the
    // source voltage it needs rises with it.
    const double inside = Bisect(-1.0, Vce_V, [&](double VceInside) {
        const double Vbe = BaseVoltage(currents, Ib_A, VceInside);
        return VceInside + currents(Vbe, Vbe - VceInside).ic_A * seriesC + Ib_A * d.Resistance_Ohm(Element::EmitterResistance) - Vce_V;
    });
    const double Vbe = BaseVoltage(currents, Ib_A, inside);
    return {Vbe, Vbe - inside, currents(Vbe, Vbe - inside).ic_A};
}

std::vector<ModelPoint> ModelPoints(const SpiceDevice& d, const Temperature& t, double vceLow_V, double vceHigh_V)
{
    std::vector<ModelPoint> points;
    const double step = d.bench.PasIb;
    const int curves = step > 0.0 ? static_cast<int>(std::floor(d.bench.IbMaxi / step + 1e-9)) : 0;
    for (int k = 0; k <= curves; ++k) {
        const double Ib = k * step;
        for (int j = 0; j < FitVceSamples; ++j) {
            const double Vce = vceLow_V + (vceHigh_V - vceLow_V) * j / (FitVceSamples - 1);
            const BenchPoint m = SolveBenchPoint(d, t, Ib, Vce);
            if (m.ic_A >= FitIcLeast_A && std::isfinite(m.ic_A))
                points.push_back({m, Ib, Vce});
        }
    }
    return points;
}

namespace {

// The fit's points: the model's collector current and the card's terms at
// each of them.
std::vector<Sample> FitSamples(const SpiceDevice& d, const Temperature& t, double vceLow_V, double vceHigh_V)
{
    std::vector<Sample> samples;
    for (const ModelPoint& point : ModelPoints(d, t, vceLow_V, vceHigh_V)) {
        const BenchPoint& p = point.m;
        // The card's base current has no Early term: its Vbe at this Ib does not depend on VAF, VAR.
        const double VceInside = p.Vbe_V - p.Vbc_V;
        const auto card = [&](double Vbe, double Vbc) { return CardCurrentsWithoutEarly(d, t, Vbe, Vbc); };
        const double Vbe = BaseVoltage(card, point.Ib, VceInside);
        const CardTerms terms = CardTermsAt(d, t, Vbe, Vbe - VceInside);
        samples.push_back({terms.A_A, terms.B_A, Vbe, Vbe - VceInside, p.ic_A, point.Ib, point.Vce});
    }
    return samples;
}

double Reciprocal(double V) { return std::isfinite(V) ? 1.0 / V : 0.0; }

}  // namespace

EarlyFit FitEarlyVoltages(const SpiceDevice& d, double TempC_degC)
{
    const Temperature t = d.device.TermsAt(TempC_degC);
    EarlyFit fit{d.Core().VEarlyBc_V, d.Core().VEarlyBe_V, 0.0, 0.0, 0.0, FitVceLow_V, FitVceHighShare * d.bench.VceMaxi, 0};
    const std::vector<Sample> samples = FitSamples(d, t, fit.vceLow_V, fit.vceHigh_V);
    fit.points = static_cast<int>(samples.size());
    if (samples.empty())
        return fit;
    MinimaxSolution best = FitReciprocals(samples, true, true);
    if (best.u < 0.0 || best.w < 0.0) {
        // A negative Early voltage is no card a simulator takes: keep the terms that stay positive.
        const MinimaxSolution onlyU = FitReciprocals(samples, true, false);
        const MinimaxSolution onlyW = FitReciprocals(samples, false, true);
        const MinimaxSolution none = FitReciprocals(samples, false, false);
        best = none;
        if (onlyU.u >= 0.0 && onlyU.worst < best.worst)
            best = onlyU;
        if (onlyW.w >= 0.0 && onlyW.worst < best.worst)
            best = onlyW;
    }
    fit.VAF_V = best.u > 0.0 ? 1.0 / best.u : kInfinite;
    fit.VAR_V = best.w > 0.0 ? 1.0 / best.w : kInfinite;
    fit.worstDeviation = best.worst;
    fit.worstIb_A = samples[best.at].Ib;
    fit.worstVce_V = samples[best.at].Vce;
    return fit;
}

double WorstCardDeviation(const SpiceDevice& d, double TempC_degC, double VAF_V, double VAR_V)
{
    const Temperature t = d.device.TermsAt(TempC_degC);
    double worst = 0.0;
    for (const Sample& s : FitSamples(d, t, FitVceLow_V, FitVceHighShare * d.bench.VceMaxi))
        worst = std::fmax(worst, std::fabs(Residual(s, Reciprocal(VAF_V), Reciprocal(VAR_V))));
    return worst;
}

}  // namespace qimspice
