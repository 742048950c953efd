/*
 * Turns a pair of junction voltages into the card's currents in two steps. DiodesAt evaluates the
 * four exponentials, then TermsOf combines them under the high-injection term. Both public
 * functions take this route, so the terms and the base current rest on the same diodes.
 */
#include "spice/CardCurrents.h"

#include <cmath>

#include "model/DeviceEquations.h"

namespace qimspice {

using namespace qimtra;

namespace {

struct Diodes {
    double cbe, cbc;    // IS (e^(Vbe/nUt) - 1), IS (e^(Vbc/nUt) - 1)
    double leakBe, leakBc;
};

Diodes DiodesAt(const SpiceDevice& d, const Temperature& t, double Vbe_V, double Vbc_V)
{
    const double IS = d.Core().IS_A * t.transportFactor;
    const double xbe = BoundedExponent(Vbe_V, t.Ut_V);
    const double xbc = BoundedExponent(Vbc_V, t.Ut_V);
    return {IS * (std::exp(xbe / d.Core().n) - 1.0), IS * (std::exp(xbc / d.Core().n) - 1.0),
            d.Be().ISleak_A * t.leakFactorBe * (std::exp(xbe / d.Be().nLeak) - 1.0),
            d.Bc().ISleak_A * t.leakFactorBc * (std::exp(xbc / d.Bc().nLeak) - 1.0)};
}

CardTerms TermsOf(const SpiceDevice& d, const Diodes& k)
{
    const double q2 = k.cbe / d.Core().IKneeBe_A + k.cbc / d.Core().IKneeBc_A;
    // 1 at low current; q2 = 2 gives (1 + 3) / 2 = 2 and halves the transport current. The floor
    // of 0 keeps the root real should q2 fall below -1/4.
    const double highInjection = (1.0 + std::sqrt(std::fmax(0.0, 1.0 + 4.0 * q2))) / 2.0;
    return {(k.cbe - k.cbc) / highInjection, k.cbc / d.Bc().gain + k.leakBc, k.cbe / highInjection};
}

}  // namespace

CardTerms CardTermsAt(const SpiceDevice& d, const Temperature& t, double Vbe_V, double Vbc_V)
{
    return TermsOf(d, DiodesAt(d, t, Vbe_V, Vbc_V));
}

TerminalCurrents CardCurrentsWithoutEarly(const SpiceDevice& d, const Temperature& t, double Vbe_V, double Vbc_V)
{
    // The diodes once, for the base current and the terms alike.
    const Diodes k = DiodesAt(d, t, Vbe_V, Vbc_V);
    const CardTerms terms = TermsOf(d, k);
    // The high-injection term divides the transport current only, so the base current is the plain
    // sum of its diodes.
    return {k.cbe / d.Be().gain + k.leakBe + k.cbc / d.Bc().gain + k.leakBc, terms.A_A - terms.B_A};
}

}  // namespace qimspice
