#include "spice/TransitTime.h"

#include <cmath>
#include <numbers>

#include "spice/EarlyFit.h"

namespace qimspice {

TransitMatch MatchTransitTime(const SpiceDevice& d, double TempC_degC, const CardSmallSignal& card)
{
    TransitMatch match;
    const double step = d.bench.PasIb;
    const int curves = step > 0.0 ? static_cast<int>(std::floor(d.bench.IbMaxi / step + 1e-9)) : 0;
    match.Ib_A = std::fmax(1, (curves + 1) / 2) * step;
    // The middle of the fitted stretch: at the bench's typical Vce (1 V behind 1 ohm) a power
    // transistor's middle curve is saturated, where Cbc's diffusion charge leaves fT no meaning.
    match.Vce_V = 0.5 * (FitVceLow_V + FitVceHighShare * d.bench.VceMaxi);
    const Temperature t = d.device.TermsAt(TempC_degC);
    const BenchPoint m = SolveBenchPoint(d, t, match.Ib_A, match.Vce_V);
    match.Ic_A = m.ic_A;
    const std::optional<double> fT = d.device.At(TempC_degC).TransitionFrequency_Hz(m.Vbe_V, m.Vbc_V);
    if (!fT || !(*fT > 0.0))
        return match;
    match.fT_Hz = *fT;
    // The card at the same base current and inner Vce.
    const double inside = m.Vbe_V - m.Vbc_V;
    const double Vbe = CardBaseVoltage(card.currents, match.Ib_A, inside), Vbc = Vbe - inside;
    const double h = 1e-6;
    const double gm = (card.currents(Vbe + h, Vbc).ic_A - card.currents(Vbe - h, Vbc).ic_A) / (2 * h);
    const double dQ = (card.forwardCharge_A(Vbe + h, Vbc) - card.forwardCharge_A(Vbe - h, Vbc)) / (2 * h);
    const double TF = (gm / (2 * std::numbers::pi * match.fT_Hz) - card.otherCapacitance_F(Vbe, Vbc)) / dQ;
    match.TF_s = std::isfinite(TF) && TF > 0.0 ? TF : 0.0;
    return match;
}

}  // namespace qimspice
