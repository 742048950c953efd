#include "spice/VbicCard.h"

#include <cmath>
#include <limits>

#include "model/DeviceEquations.h"
#include "spice/EarlyFit.h"
#include "spice/MinimaxFit.h"

namespace qimspice {

namespace {

using namespace qimtra;

constexpr double kInfinite = std::numeric_limits<double>::infinity();
constexpr int kAvalancheSamples = 64;
constexpr double kGradingAllowance = 0.005;
constexpr int kPasses = 3;

double Reciprocal(double V) { return std::isfinite(V) && V > 0.0 ? 1.0 / V : 0.0; }

// The parts of the card's currents at one point. With the base charge qb the
// core's current is Iciei = itz / qb, the multiplied current
// Igc = (Iciei - ibc) avalf, so Ic = (Iciei - ibc)(1 + avalf) and
// Ib = ibe + ibc - Igc.
struct Parts {
    double itz, ibe, ibc, avalf;
    double qdbe, qdbc;  // normalized depletion charges, q1 = 1 + qdbe/VER + qdbc/VEF
    double itzf, q2;    // the forward transport current and the high-injection term
};

double Avalanche(const VbicFit& fit, double Pc, double Vbc)
{
    if (fit.AVC1 == 0.0)
        return 0.0;
    const double x = Pc - Vbc;
    const double vl = 0.5 * (std::sqrt(x * x + 0.01) + x);
    return fit.AVC1 * vl * std::exp(-fit.AVC2 * std::pow(vl, fit.MC - 1.0));
}

Parts PartsAt(const SpiceDevice& d, const VbicFit& fit, const Temperature& t, double Pe, double Pc, double Vbe, double Vbc)
{
    const double IS = d.Core().IS_A * t.transportFactor;
    const double xbe = BoundedExponent(Vbe, t.Ut_V), xbc = BoundedExponent(Vbc, t.Ut_V);
    const double n = d.Core().n;
    const double itzf = IS * (std::exp(xbe / n) - 1.0), itzr = IS * (std::exp(xbc / n) - 1.0);
    Parts p{};
    p.itz = itzf - itzr;
    p.ibe = itzf / d.Be().gain + d.Be().ISleak_A * t.leakFactorBe * (std::exp(xbe / d.Be().nLeak) - 1.0);
    p.ibc = itzr / d.Bc().gain + d.Bc().ISleak_A * t.leakFactorBc * (std::exp(xbc / d.Bc().nLeak) - 1.0);
    p.avalf = Avalanche(fit, Pc, Vbc);
    p.qdbe = VbicDepletionCharge(Vbe, Pe, fit.ME);
    p.qdbc = VbicDepletionCharge(Vbc, Pc, fit.MC);
    p.itzf = itzf;
    p.q2 = itzf / fit.IKF_A + itzr / d.Core().IKneeBc_A;
    return p;
}

double Q1(const Parts& p, double u, double w) { return 1.0 + p.qdbe * w + p.qdbc * u; }

// VBIC's base charge qb = (q1 + (q1^(1/NKF) + 4 q2)^NKF) / 2, with NKF = 1/2 the
// model's q1' + sqrt(q1'^2 + q2) for q1 = 2 q1'.
double Qb(double q1, double q2) { return 0.5 * (q1 + std::sqrt(std::fmax(0.0, q1 * q1 + 4.0 * q2))); }

VbicPoint CurrentsOf(const Parts& p, double u, double w)
{
    const double qb = Qb(Q1(p, u, w), p.q2);
    const double iciei = p.itz / qb;
    const double igc = (iciei - p.ibc) * p.avalf;
    return {p.ibe + p.ibc - igc, (iciei - p.ibc) * (1.0 + p.avalf), p.itzf / qb};
}

// The model's built-in voltage of a junction at TempC: the card's PE or PC.
double BuiltIn(const SpiceDevice& d, const JunctionData& j, double TempC)
{
    const float TK = AbsoluteTemperature_K(TempC);
    return BuiltInVoltage_V(ThermalVoltage_V(TK), j.dopingProduct, IntrinsicConcentration(d.Be().NiConstant, TK, d.Be().Eg_eV));
}

// AVC1 and AVC2 so that VBIC's AVC1 vl e^(-AVC2 vl^(MC-1)) follows the model's
// M - 1 = 1/(1 - |Vbc/BV|^NBV) - 1 over the fitted stretch: Lawson's minimax on
// the logarithm, each row weighted by M - 1 (the share of Ic it moves).
void FitAvalanche(const SpiceDevice& d, double Pc, VbicFit& fit)
{
    const JunctionData bc = d.Bc();
    if (bc.BV_V == 0.0 || !(fit.vceHigh_V > fit.vceLow_V))
        return;
    std::vector<MinimaxRow> rows;
    std::vector<double> vls, targets;
    for (int k = 0; k < kAvalancheSamples; ++k) {
        // |Vbc| about Vce less the junction's forward 0.7 V.
        const double V = std::fmax(0.1, fit.vceLow_V - 0.7 + (fit.vceHigh_V - fit.vceLow_V) * k / (kAvalancheSamples - 1));
        const double g = 1.0 / (1.0 - std::pow(V / bc.BV_V, bc.NBV)) - 1.0;
        if (!(g > 0.0) || !std::isfinite(g))
            continue;
        const double x = Pc + V;
        const double vl = 0.5 * (std::sqrt(x * x + 0.01) + x);
        rows.push_back({g, -g * std::pow(vl, fit.MC - 1.0), g * std::log(g / vl)});
        vls.push_back(vl);
        targets.push_back(g);
    }
    if (rows.size() < 2)
        return;
    const auto exact = [&](size_t i, double lnA, double avc2) {
        return std::exp(lnA) * vls[i] * std::exp(-avc2 * std::pow(vls[i], fit.MC - 1.0)) - targets[i];
    };
    // Start from the least-squares fit of the logarithm: Lawson's weights need a first step.
    const MinimaxSolution s = Minimax(rows, true, true, exact);
    if (s.at < 0 || !std::isfinite(s.u) || !std::isfinite(s.w))
        return;
    fit.AVC1 = std::exp(s.u);
    fit.AVC2 = s.w;
}

struct Sample {
    Parts p;
    double ic, Ib, Vce;
};

// The card's base current depends on VEF and VER through the multiplied
// current: its Vbe at each Ib is found with the reciprocals u, w of the last pass.
std::vector<Sample> FitSamples(const SpiceDevice& d, const VbicFit& fit, const Temperature& t, double Pe, double Pc,
                               const std::vector<ModelPoint>& points, double u, double w)
{
    std::vector<Sample> samples;
    for (const ModelPoint& point : points) {
        const double inside = point.m.Vbe_V - point.m.Vbc_V;
        const double Vbe = CardBaseVoltage(
            [&](double vbe, double vbc) {
                return TerminalCurrents{CurrentsOf(PartsAt(d, fit, t, Pe, Pc, vbe, vbc), u, w).ib_A, 0.0};
            },
            point.Ib, inside);
        samples.push_back({PartsAt(d, fit, t, Pe, Pc, Vbe, Vbe - inside), point.m.ic_A, point.Ib, point.Vce});
    }
    return samples;
}

double Residual(const Sample& s, double u, double w) { return CurrentsOf(s.p, u, w).ic_A / s.ic - 1.0; }

}  // namespace

double VbicDepletionCharge(double V, double P, double M)
{
    const double dvh = V - VbicFC * P;
    if (dvh <= 0.0)
        return M == 1.0 ? -P * std::log(1.0 - V / P) : P / (1.0 - M) * (1.0 - std::pow(1.0 - V / P, 1.0 - M));
    const double qlo = M == 1.0 ? -P * std::log(1.0 - VbicFC) : P / (1.0 - M) * (1.0 - std::pow(1.0 - VbicFC, 1.0 - M));
    return qlo + dvh * (1.0 - VbicFC + 0.5 * M * dvh / P) * std::pow(1.0 - VbicFC, -1.0 - M);
}

double VbicDepletionCapacitance(double V, double P, double M)
{
    const double dvh = V - VbicFC * P;
    if (dvh <= 0.0)
        return std::pow(1.0 - V / P, -M);
    return (1.0 - VbicFC + M * dvh / P) * std::pow(1.0 - VbicFC, -1.0 - M);
}

namespace {

VbicFit FitWith(const SpiceDevice& d, double TempC_degC, const std::vector<ModelPoint>& points, double share,
                double IKF_A)
{
    const Temperature t = d.device.TermsAt(TempC_degC);
    const double Pe = BuiltIn(d, d.Be(), TempC_degC), Pc = BuiltIn(d, d.Bc(), TempC_degC);
    VbicFit fit{kInfinite, kInfinite, 0.0, 0.0, share * d.Be().m, share * d.Bc().m, IKF_A, 0.0, 0.0, 0.0,
                FitVceLow_V, FitVceHighShare * d.bench.VceMaxi, 0};
    FitAvalanche(d, Pc, fit);
    if (points.empty()) {
        fit.VEF_V = d.Core().VEarlyBc_V;
        fit.VER_V = d.Core().VEarlyBe_V;
        return fit;
    }
    fit.points = static_cast<int>(points.size());
    MinimaxSolution best{Reciprocal(d.Core().VEarlyBc_V), Reciprocal(d.Core().VEarlyBe_V), 0.0, 0};
    std::vector<Sample> samples;
    for (int pass = 0; pass < kPasses; ++pass) {
        samples = FitSamples(d, fit, t, Pe, Pc, points, best.u, best.w);
        // The card gives the model's Ic where Iciei = T = ic / (1 + avalf) + ibc, that
        // is where q1 = qb - q2/qb with qb = itz / T; near there Ic's relative
        // residual is -k (q1 - that) with k = T (1 + avalf) / (ic (2 qb - q1)).
        std::vector<MinimaxRow> rows;
        for (const Sample& s : samples) {
            const double T = s.ic / (1.0 + s.p.avalf) + s.p.ibc;
            const double qb = s.p.itz / T;
            const double q1 = qb - s.p.q2 / qb;
            const double k = T * (1.0 + s.p.avalf) / (s.ic * (2.0 * qb - q1));
            rows.push_back({k * s.p.qdbc, k * s.p.qdbe, k * (q1 - 1.0)});
        }
        const auto exact = [&](size_t i, double u, double w) { return Residual(samples[i], u, w); };
        best = Minimax(rows, true, true, exact);
        if (best.u < 0.0 || best.w < 0.0) {
            // A negative Early voltage is no card a simulator takes: keep the terms that stay positive.
            const MinimaxSolution onlyU = Minimax(rows, true, false, exact);
            const MinimaxSolution onlyW = Minimax(rows, false, true, exact);
            best = Minimax(rows, false, false, exact);
            if (onlyU.u >= 0.0 && onlyU.worst < best.worst)
                best = onlyU;
            if (onlyW.w >= 0.0 && onlyW.worst < best.worst)
                best = onlyW;
        }
    }
    // The last pass's samples carry the base voltages of the reciprocals before it: judge the answer on its own.
    samples = FitSamples(d, fit, t, Pe, Pc, points, best.u, best.w);
    if (samples.empty()) {
        // No point could be sampled (near 0 K the base voltages cannot be solved): as without points.
        fit.points = 0;
        fit.VEF_V = d.Core().VEarlyBc_V;
        fit.VER_V = d.Core().VEarlyBe_V;
        return fit;
    }
    // The worst point of these samples: the index left from the passes may lie beyond them.
    best.worst = 0.0;
    best.at = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (const double r = std::fabs(Residual(samples[i], best.u, best.w)); r > best.worst) {
            best.worst = r;
            best.at = static_cast<int>(i);
        }
    fit.VEF_V = best.u > 0.0 ? 1.0 / best.u : kInfinite;
    fit.VER_V = best.w > 0.0 ? 1.0 / best.w : kInfinite;
    fit.worstDeviation = best.worst;
    fit.worstIb_A = samples[static_cast<size_t>(best.at)].Ib;
    fit.worstVce_V = samples[static_cast<size_t>(best.at)].Vce;
    return fit;
}

}  // namespace

VbicFit FitVbic(const SpiceDevice& d, double TempC_degC)
{
    const std::vector<ModelPoint> points =
        ModelPoints(d, d.device.TermsAt(TempC_degC), FitVceLow_V, FitVceHighShare * d.bench.VceMaxi);
    // The model's grading exponent unless a smaller one makes the DC deviation
    // smaller by more than kGradingAllowance.
    std::vector<VbicFit> fits;
    for (const double share : {1.0, 0.5, 0.0})
        fits.push_back(FitWith(d, TempC_degC, points, share, d.Core().IKneeBe_A));
    double least = fits[0].worstDeviation;
    for (const VbicFit& f : fits)
        least = std::fmin(least, f.worstDeviation);
    for (const VbicFit& f : fits)
        if (f.worstDeviation <= least + kGradingAllowance)
            return f;
    return fits.back();
}

VbicPoint VbicCurrents(const SpiceDevice& d, const VbicFit& fit, double TempC_degC, double Vbe_V, double Vbc_V)
{
    const Temperature t = d.device.TermsAt(TempC_degC);
    const Parts p = PartsAt(d, fit, t, BuiltIn(d, d.Be(), TempC_degC), BuiltIn(d, d.Bc(), TempC_degC), Vbe_V, Vbc_V);
    return CurrentsOf(p, Reciprocal(fit.VEF_V), Reciprocal(fit.VER_V));
}

std::vector<CardParameter> VbicParameters(const SpiceDevice& d, const VbicFit& fit, double TempC_degC, double TF_s)
{
    const double r = ThermalVoltageRatio();
    const Temperature t = d.device.TermsAt(TempC_degC);
    const CoreData core = d.Core();
    const JunctionData be = d.Be(), bc = d.Bc();
    const double IS = core.IS_A * t.transportFactor;
    const double n = core.n * r;
    // The transit time of the reverse direction, as the Gummel-Poon card's TR.
    const double TR = static_cast<double>(ChargeQ32) / 2.0 * bc.chargeFactor * bc.nCap / core.IS_A;
    std::vector<CardParameter> p{
        {"LEVEL", 4.0},
        {"TNOM", TempC_degC},
        {"IS", IS},
        {"NF", n},
        {"NR", n},
        {"IBEI", IS / be.gain},
        {"NEI", n},
        {"IBEN", be.ISleak_A * t.leakFactorBe},
        {"NEN", be.nLeak * r},
        {"IBCI", IS / bc.gain},
        {"NCI", n},
        {"IBCN", bc.ISleak_A * t.leakFactorBc},
        {"NCN", bc.nLeak * r},
    };
    if (std::isfinite(fit.VEF_V))
        p.push_back({"VEF", fit.VEF_V});
    if (std::isfinite(fit.VER_V))
        p.push_back({"VER", fit.VER_V});
    const std::vector<CardParameter> rest{
        {"IKF", fit.IKF_A},
        {"IKR", core.IKneeBc_A},
        {"NKF", VbicNKF},
        {"AVC1", fit.AVC1},
        {"AVC2", fit.AVC2},
        {"RCX", d.Resistance_Ohm(Element::CollectorResistance)},
        {"RCI", 0.0},
        {"RBX", d.Resistance_Ohm(Element::BaseResistance)},
        {"RBI", 0.0},
        {"RE", d.Resistance_Ohm(Element::EmitterResistance)},
        {"CJE", be.Cj0_F},
        {"PE", BuiltIn(d, be, TempC_degC)},
        {"ME", fit.ME},
        {"CJC", bc.Cj0_F},
        {"PC", BuiltIn(d, bc, TempC_degC)},
        {"MC", fit.MC},
        {"FC", VbicFC},
        {"CBEO", be.Cx_F},
        {"CBCO", bc.Cx_F},
        {"TF", TF_s},
        {"TR", TR},
        // IS and IBEI, IBCI follow F = (T/T0)^3 e^(Eg q/k (1/T0 - 1/T)); IBEN, IBCN F^(1/NE), F^(1/NC).
        {"XIS", 3.0 * n},
        {"XII", 3.0 * n},
        {"XIN", 3.0 * r},
        {"EA", core.n * be.Eg_eV},
        {"EAIE", core.n * be.Eg_eV},
        {"EAIC", core.n * be.Eg_eV},
        {"EANE", be.Eg_eV},
        {"EANC", be.Eg_eV},
    };
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}

}  // namespace qimspice
