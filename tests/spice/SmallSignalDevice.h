// A device as the lines of a small-signal sample record carry it, for the
// tests of the writers and the fit.
#pragma once

#include "spice/SpiceDevice.h"

namespace qimspice {

// A small-signal NPN as the lines of a sample record carry it.
inline SpiceDevice SmallSignalNpn()
{
    SpiceDevice d;
    d.record = 1;
    d.name = "TEST";
    d.npn = true;
    d.IS_A = 1e-14;
    d.n = 1.0;
    d.VEarlyBc_V = 100.0;
    d.VEarlyBe_V = 30.0;
    d.IKneeBe_A = 0.3;
    d.IKneeBc_A = 0.1;
    JunctionValues j{};
    j.IS_A = d.IS_A;
    j.n = 1.0;
    j.nLeak = 2.0;
    j.ISleak_A = 1e-14;
    j.m = 0.4;
    j.nCap = 1.0;
    j.dopingProduct = 1e48;
    d.be = j;
    d.be.gain = 200.0;
    d.bc = j;
    d.bc.gain = 5.0;
    d.bc.BV_V = 100.0;
    d.bc.NBV = 6.0;
    d.RC_Ohm = 0.3;
    d.RE_Ohm = 0.2;
    d.RB_Ohm = 10.0;
    d.Eg_eV = 1.12;
    d.NiConstant = 4.7e21;
    d.bench = {40.0, 0.6, 0.6 / 200.0, 0.6 / 4000.0};
    return d;
}

}  // namespace qimspice
