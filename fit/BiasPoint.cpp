#include "fit/BiasPoint.h"

#include <algorithm>
#include <cmath>

namespace qimfit {

namespace {

constexpr int IterationLimit = 200;
constexpr double LargestStep_V = 0.1;     // a junction voltage moves at most this far per step
constexpr double DerivativeStep_V = 1e-8;

bool IsCurrent(Quantity q) { return q == Quantity::Ib || q == Quantity::Ic || q == Quantity::Ie; }

// The residual of one condition. Currents span decades, so a current is
// compared on an asinh scale (logarithmic far from zero, linear through it);
// a zero target is compared against the size of the currents that balance.
double Residual(const DcDevice& device, const Condition& c, double vbe, double vbc, const JunctionCurrents& i)
{
    const double value = TerminalValue(device, c.quantity, vbe, vbc, i);
    if (!IsCurrent(c.quantity))
        return value - c.target;
    if (c.target == 0.0)
        return value / (std::fabs(i.core) + std::fabs(i.be) + std::fabs(i.bc) + 1e-300);
    const double scale = std::fabs(c.target) * 1e-3;
    return std::asinh(value / scale) - std::asinh(c.target / scale);
}

struct Evaluated {
    bool ok = false;
    double r[2] = {0, 0};
    JunctionCurrents i;
    double Norm() const { return std::hypot(r[0], r[1]); }
};

Evaluated Evaluate(const DcDevice& device, const Condition& a, const Condition& b, double vbe, double vbc)
{
    Evaluated e;
    const auto i = device.Currents(vbe, vbc);
    if (!i)
        return e;
    e.i = *i;
    e.r[0] = Residual(device, a, vbe, vbc, *i);
    e.r[1] = Residual(device, b, vbe, vbc, *i);
    e.ok = std::isfinite(e.r[0]) && std::isfinite(e.r[1]);
    return e;
}

}  // namespace

double TerminalValue(const DcDevice& device, Quantity q, double vbe, double vbc, const JunctionCurrents& i)
{
    const double Vbe = vbe + i.Ib() * device.Rb_Ohm() + i.Ie() * device.Re_Ohm();
    const double Vce = vbe - vbc + i.Ic() * device.Rc_Ohm() + i.Ie() * device.Re_Ohm();
    switch (q) {
    case Quantity::Ib:
        return i.Ib();
    case Quantity::Ic:
        return i.Ic();
    case Quantity::Ie:
        return i.Ie();
    case Quantity::Vbe:
        return Vbe;
    case Quantity::Vce:
        return Vce;
    case Quantity::Vcb:
        return Vce - Vbe;
    }
    return 0.0;
}

std::optional<BiasPoint> SolveBias(const DcDevice& device, Condition a, Condition b, double vbe, double vbc)
{
    Evaluated here = Evaluate(device, a, b, vbe, vbc);
    if (!here.ok)
        return std::nullopt;
    for (int iteration = 1; iteration <= IterationLimit; ++iteration) {
        const Evaluated dBe = Evaluate(device, a, b, vbe + DerivativeStep_V, vbc);
        const Evaluated dBc = Evaluate(device, a, b, vbe, vbc + DerivativeStep_V);
        if (!dBe.ok || !dBc.ok)
            return std::nullopt;
        const double j00 = (dBe.r[0] - here.r[0]) / DerivativeStep_V, j01 = (dBc.r[0] - here.r[0]) / DerivativeStep_V;
        const double j10 = (dBe.r[1] - here.r[1]) / DerivativeStep_V, j11 = (dBc.r[1] - here.r[1]) / DerivativeStep_V;
        const double det = j00 * j11 - j01 * j10;
        if (det == 0.0 || !std::isfinite(det))
            return std::nullopt;
        double sBe = -(j11 * here.r[0] - j01 * here.r[1]) / det;
        double sBc = -(-j10 * here.r[0] + j00 * here.r[1]) / det;
        const double largest = std::max(std::fabs(sBe), std::fabs(sBc));
        if (largest > LargestStep_V) {
            sBe *= LargestStep_V / largest;
            sBc *= LargestStep_V / largest;
        }
        // Backtrack until the residual falls.
        double t = 1.0;
        Evaluated next;
        for (int halving = 0; halving < 40; ++halving, t *= 0.5) {
            next = Evaluate(device, a, b, vbe + t * sBe, vbc + t * sBc);
            if (next.ok && next.Norm() < here.Norm())
                break;
        }
        if (!next.ok)
            return std::nullopt;
        const double moved = t * std::max(std::fabs(sBe), std::fabs(sBc));
        if (next.Norm() >= here.Norm()) {
            // No decrease at all: converged when the residual is already at rounding level.
            if (here.Norm() < 1e-9)
                break;
            return std::nullopt;
        }
        vbe += t * sBe;
        vbc += t * sBc;
        here = next;
        if (moved < 1e-13 || here.Norm() < 1e-14) {
            BiasPoint p;
            p.vbeInner = vbe;
            p.vbcInner = vbc;
            p.currents = here.i;
            p.Vbe = TerminalValue(device, Quantity::Vbe, vbe, vbc, here.i);
            p.Vce = TerminalValue(device, Quantity::Vce, vbe, vbc, here.i);
            p.Vcb = p.Vce - p.Vbe;
            p.iterations = iteration;
            return p;
        }
    }
    if (here.Norm() >= 1e-9)
        return std::nullopt;
    BiasPoint p;
    p.vbeInner = vbe;
    p.vbcInner = vbc;
    p.currents = here.i;
    p.Vbe = TerminalValue(device, Quantity::Vbe, vbe, vbc, here.i);
    p.Vce = TerminalValue(device, Quantity::Vce, vbe, vbc, here.i);
    p.Vcb = p.Vce - p.Vbe;
    p.iterations = IterationLimit;
    return p;
}

namespace {

// The inner Vbe at which the ideal diode carries `current`.
double DiodeVoltage(const DcDevice& device, double current_A)
{
    const double n = device.Fields()[30];
    return n * device.Ut_V() * std::log1p(std::max(current_A, 1e-30) / device.IS_A());
}

}  // namespace

std::optional<BiasPoint> AtIcVce(const DcDevice& device, double ic, double vce)
{
    const double vbe = DiodeVoltage(device, ic);
    return SolveBias(device, {Quantity::Ic, ic}, {Quantity::Vce, vce}, vbe, std::min(vbe - vce, vbe - 0.05));
}

std::optional<BiasPoint> AtIcIb(const DcDevice& device, double ic, double ib)
{
    const double vbe = DiodeVoltage(device, ic + ib);
    return SolveBias(device, {Quantity::Ic, ic}, {Quantity::Ib, ib}, vbe, vbe - 0.1);
}

std::optional<BiasPoint> AtIbVce(const DcDevice& device, double ib, double vce)
{
    const double vbe = DiodeVoltage(device, ib * std::max(device.BetaF(), 1.0));
    return SolveBias(device, {Quantity::Ib, ib}, {Quantity::Vce, vce}, vbe, std::min(vbe - vce, vbe - 0.05));
}

std::optional<BiasPoint> OpenBaseAtIc(const DcDevice& device, double ic)
{
    const Record& f = device.Fields();
    const double bv = f[21], exponent = f[22];
    if (bv <= 0.0 || exponent <= 0.0)
        return std::nullopt;
    const double vbe = DiodeVoltage(device, ic);
    // The textbook open-base breakdown BVcbo / (BetaF + 1)^(1/exponent) starts it.
    const double vcb = bv / std::pow(std::max(device.BetaF(), 0.0) + 1.0, 1.0 / exponent);
    return SolveBias(device, {Quantity::Ib, 0.0}, {Quantity::Ic, ic}, vbe, -vcb);
}

std::optional<BiasPoint> OpenEmitterAtVcb(const DcDevice& device, double vcb)
{
    return SolveBias(device, {Quantity::Ie, 0.0}, {Quantity::Vcb, vcb}, 0.0, -vcb);
}

std::optional<BiasPoint> OpenEmitterAtIc(const DcDevice& device, double ic)
{
    const double bv = device.Fields()[21];
    if (bv <= 0.0)
        return std::nullopt;
    // Ic grows with Vcb up to breakdown (the avalanche, or the base charge
    // vanishing when Vcb nears the Early voltage); a Vcb without a point lies
    // beyond it. Bisection on Vcb below the breakdown voltage.
    double low = 0.0, high = bv;
    std::optional<BiasPoint> best;
    for (int step = 0; step < 60 && high - low > 1e-9 * bv; ++step) {
        const double vcb = 0.5 * (low + high);
        const auto p = OpenEmitterAtVcb(device, vcb);
        if (p && p->currents.Ic() < ic) {
            low = vcb;
        } else {
            high = vcb;
            if (p)
                best = p;
        }
    }
    if (!best)
        return OpenEmitterAtVcb(device, low);
    // Polished on the current itself, so that the result moves smoothly with the record.
    if (const auto p = SolveBias(device, {Quantity::Ie, 0.0}, {Quantity::Ic, ic}, best->vbeInner, best->vbcInner))
        return p;
    return best;
}

}  // namespace qimfit
