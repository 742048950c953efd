/*
 * Combines the transport core with the two junction currents at one bias, after scaling the
 * saturation and leakage currents to the temperature.
 */
#include "spice/DeviceAtTemperature.h"

#include "model/DeviceEquations.h"

namespace qimspice {

using namespace qimtra;

TerminalCurrents ModelCurrents(const SpiceDevice& d, const Temperature& t, double Vbe_V, double Vbc_V)
{
    const double Ut = t.Ut_V;
    const double xbe = BoundedExponent(Vbe_V, Ut);
    const double xbc = BoundedExponent(Vbc_V, Ut);
    const CoreData core{d.IS_A * t.transportFactor, d.n, d.VEarlyBc_V, d.VEarlyBe_V, d.IKneeBe_A, d.IKneeBc_A};
    const double Icore = CoreCurrent(Vbe_V, Vbc_V, xbe, xbc, core).current_A;
    const JunctionValues& be = d.be;
    const JunctionValues& bc = d.bc;
    const double ISbe = be.IS_A * t.transportFactor;
    const double ISbc = bc.IS_A * t.transportFactor;
    const double Ibe = JunctionCurrent_A(xbe, ISbe, be.gain, be.n, be.ISleak_A * t.leakFactorBe, be.nLeak);
    double Ibc = JunctionCurrent_A(xbc, ISbc, bc.gain, bc.n, bc.ISleak_A * t.leakFactorBc, bc.nLeak);
    // BV = 0 stands for no breakdown. With BV = 50, Vbc = -50 V adds the breakdown current, while
    // -49 V subtracts an avalanche current that depends on the base-emitter exponent.
    if (bc.BV_V != 0.0 && Vbc_V < 0.0) {
        if (Vbc_V <= -bc.BV_V)
            Ibc += BreakdownCurrent_A(Vbc_V, bc.BV_V);
        else
            Ibc -= AvalancheCurrent_A(AvalancheMultiplication(Vbc_V, bc.BV_V, bc.NBV), xbe, ISbc, bc.n, bc.gain);
    }
    // Ibc enters the base and leaves the collector, so whatever is subtracted from it above moves
    // from the base current to the collector current.
    return {Ibe + Ibc, Icore - Ibc};
}

}  // namespace qimspice
