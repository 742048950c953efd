#include "fit/BiasPoint.h"

#include <algorithm>
#include <cmath>

namespace qimfit {

namespace {

constexpr int IterationLimit = 200;
constexpr double LargestStep_V = 0.1;     // a forward junction voltage moves at most this far per step
constexpr double DerivativeStep_V = 1e-8;

bool IsCurrent(Quantity q) { return q == Quantity::Ib || q == Quantity::Ic || q == Quantity::Ie; }

// The residual of one condition. Currents span decades, so a current is
// compared on an asinh scale (logarithmic far from zero, linear through it);
// a zero target is compared against the size of the currents that balance.
double Residual(const Device& device, const Condition& c, double vbe, double vbc, const JunctionCurrents& i)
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

Evaluated Evaluate(const Device& device, const Condition& a, const Condition& b, double vbe, double vbc)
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

BiasPoint PointAt(const Device& device, double vbe, double vbc, const JunctionCurrents& i, int iterations)
{
    BiasPoint p;
    p.vbeInner = vbe;
    p.vbcInner = vbc;
    p.currents = i;
    p.Vbe = TerminalValue(device, Quantity::Vbe, vbe, vbc, i);
    p.Vce = TerminalValue(device, Quantity::Vce, vbe, vbc, i);
    p.Vcb = p.Vce - p.Vbe;
    p.iterations = iterations;
    return p;
}

double TerminalValue(const Device& device, Quantity q, double vbe, double vbc, const JunctionCurrents& i)
{
    const double Vbe = vbe + i.Ib() * device.Resistance_Ohm(Element::BaseResistance) + i.Ie() * device.Resistance_Ohm(Element::EmitterResistance);
    const double Vce = vbe - vbc + i.Ic() * device.Resistance_Ohm(Element::CollectorResistance) + i.Ie() * device.Resistance_Ohm(Element::EmitterResistance);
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

std::optional<BiasPoint> SolveBias(const Device& device, Condition a, Condition b, double vbe, double vbc)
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
        // A forward junction moves at most LargestStep_V per step; a reverse one
        // (where the exponentials have vanished) up to half its voltage.
        auto allowed = [](double v, double step) {
            return std::max(v, v + step) > 0.0 ? LargestStep_V : std::max(LargestStep_V, 0.5 * std::fabs(v));
        };
        const double scale = std::min({1.0, allowed(vbe, sBe) / std::max(std::fabs(sBe), 1e-300),
                                       allowed(vbc, sBc) / std::max(std::fabs(sBc), 1e-300)});
        sBe *= scale;
        sBc *= scale;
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
        if (moved < 1e-13 || here.Norm() < 1e-14)
            return PointAt(device, vbe, vbc, here.i, iteration);
    }
    if (here.Norm() >= 1e-9)
        return std::nullopt;
    return PointAt(device, vbe, vbc, here.i, IterationLimit);
}

namespace {

// The inner Vbe at which the ideal diode carries `current`.
double DiodeVoltage(const Device& device, double current_A)
{
    const double n = device.DataBlock()[qimtra::Field::N];
    return n * device.Ut_V() * std::log1p(std::max(current_A, 1e-30) / device.IS0_A());
}

}  // namespace

std::optional<BiasPoint> AtIcVce(const Device& device, double ic, double vce)
{
    const double vbe = DiodeVoltage(device, ic);
    return SolveBias(device, {Quantity::Ic, ic}, {Quantity::Vce, vce}, vbe, std::min(vbe - vce, vbe - 0.05));
}

std::optional<BiasPoint> AtIcIb(const Device& device, double ic, double ib)
{
    const double vbe = DiodeVoltage(device, ic + ib);
    return SolveBias(device, {Quantity::Ic, ic}, {Quantity::Ib, ib}, vbe, vbe - 0.1);
}

std::optional<BiasPoint> AtIbVce(const Device& device, double ib, double vce)
{
    const double vbe = DiodeVoltage(device, ib * std::max(device.BetaF(), 1.0));
    return SolveBias(device, {Quantity::Ib, ib}, {Quantity::Vce, vce}, vbe, std::min(vbe - vce, vbe - 0.05));
}

namespace {

// The point with one lead open (Ib = 0 or Ie = 0) at the inner voltage Vb'c':
// below breakdown the open lead's current grows with Vb'e', so a bisection on
// Vb'e' finds it. The upper end is 2 V (with the base open, the current there
// is negative once the multiplication has passed breakdown: no point); the
// lower end grows downward from 0 V, so that it stays where the base charge
// holds (it vanishes when Vb'e' nears minus the reverse Early voltage, which
// may be a few volts).
std::optional<BiasPoint> OpenLeadAt(const Device& device, Quantity open, double vbc)
{
    auto current = [&](double vbe) -> std::optional<double> {
        const auto i = device.Currents(vbe, vbc);
        if (!i)
            return std::nullopt;
        return open == Quantity::Ib ? i->Ib() : i->Ie();
    };
    constexpr double Upper_V = 2.0, FirstReach_V = 0.05, LargestReach_V = 3.0;
    const auto atHigh = current(Upper_V);
    if (!atHigh || *atHigh < 0.0)
        return std::nullopt;
    std::optional<double> low, high = Upper_V;
    for (double reach = FirstReach_V; reach <= LargestReach_V && !low; reach *= 2) {
        const auto c = current(-reach);
        if (!c)
            break;
        if (*c <= 0.0)
            low = -reach;
    }
    if (!low)
        return std::nullopt;
    double a = *low, b = *high;
    for (int step = 0; step < 100 && b - a > 1e-13; ++step) {
        const double mid = 0.5 * (a + b);
        const auto c = current(mid);
        if (!c)
            return std::nullopt;
        (*c < 0.0 ? a : b) = mid;
    }
    const double vbe = 0.5 * (a + b);
    const auto i = device.Currents(vbe, vbc);
    if (!i)
        return std::nullopt;
    return PointAt(device, vbe, vbc, *i, 0);
}

// With one lead open, the collector current grows from the leakage toward
// breakdown as Vb'c' goes down from 0 to the avalanche voltage (or to where the
// base charge vanishes): the point where it reaches `ic`, by bisection on Vb'c'.
std::optional<BiasPoint> OpenLeadAtIc(const Device& device, Quantity open, double ic)
{
    const double bv = device.DataBlock()[qimtra::Field::VCB];
    if (!(bv > 0.0))
        return std::nullopt;
    // From one volt of reverse bias (at zero bias the leakage term, which has no
    // subtracted 1, leaves no open-base point) down to the avalanche voltage.
    double low = -bv, high = -std::min(1.0, 0.5 * bv);  // Vb'c' where Ic is above and below the test current
    std::optional<BiasPoint> below = OpenLeadAt(device, open, high);
    if (!below || below->currents.Ic() >= ic)
        return std::nullopt;
    for (int step = 0; step < 100 && high - low > 1e-12 * bv; ++step) {
        const double mid = 0.5 * (low + high);
        const auto p = OpenLeadAt(device, open, mid);
        if (p && p->currents.Ic() < ic) {
            high = mid;
            below = p;
        } else {
            low = mid;
        }
    }
    return below;
}

}  // namespace

std::optional<BiasPoint> OpenBaseAtIc(const Device& device, double ic)
{
    return OpenLeadAtIc(device, Quantity::Ib, ic);
}

std::optional<BiasPoint> OpenEmitterAtVcb(const Device& device, double vcb)
{
    // The start: the open-emitter point at the inner voltage -Vcb (the series
    // resistances hardly carry the leakage), which Newton from 0 V may miss
    // where the emitter floats far below it.
    const auto near = OpenLeadAt(device, Quantity::Ie, -vcb);
    return SolveBias(device, {Quantity::Ie, 0.0}, {Quantity::Vcb, vcb}, near ? near->vbeInner : 0.0, -vcb);
}

std::optional<BiasPoint> OpenEmitterAtIc(const Device& device, double ic)
{
    return OpenLeadAtIc(device, Quantity::Ie, ic);
}

}  // namespace qimfit
