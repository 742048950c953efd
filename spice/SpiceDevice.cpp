#include "spice/SpiceDevice.h"

namespace qimspice {

LineOrder LineOrderOf(bool npn)
{
    // The two junction lines and the two capacitance lines stand in opposite
    // orders in an NPN and a PNP; the resistances swap collector and emitter.
    if (npn)
        return {0, 1, 2, 3, 4, 5, 6, 7};
    return {2, 1, 0, 4, 3, 6, 5, 7};
}

namespace {

JunctionValues Junction(const RComposant& junction, const RComposant& capacitance)
{
    const double* j = junction.RDonne;
    const double* c = capacitance.RDonne;
    JunctionValues v{};
    v.IS_A = j[1];
    v.BV_V = j[2];
    v.NBV = j[3];
    v.n = j[4];
    v.gain = j[6];
    v.nLeak = j[7];
    v.ISleak_A = j[8];
    v.m = c[1];
    v.chargeFactor = c[2];
    v.Cj0_F = c[3];
    v.Cx_F = c[4];
    v.nCap = c[5];
    v.dopingProduct = c[8];
    return v;
}

}  // namespace

SpiceDevice DeviceFromLines(const double* Dpt, const RComposant* lines, const BenchRange& bench)
{
    SpiceDevice d;
    d.npn = Dpt[0] == 1.0;
    const LineOrder order = LineOrderOf(d.npn);
    d.IS_A = Dpt[45];
    d.n = Dpt[30];
    d.VEarlyBc_V = Dpt[26];
    d.VEarlyBe_V = Dpt[27];
    d.IKneeBe_A = Dpt[41];
    d.IKneeBc_A = Dpt[42];
    d.be = Junction(lines[order.junctionBe], lines[order.capacitanceBe]);
    d.bc = Junction(lines[order.junctionBc], lines[order.capacitanceBc]);
    d.RC_Ohm = lines[order.collectorResistance].RDonne[0];
    d.RE_Ohm = lines[order.emitterResistance].RDonne[0];
    d.RB_Ohm = lines[order.baseResistance].RDonne[0];
    d.Eg_eV = lines[order.capacitanceBe].RDonne[6];
    d.NiConstant = lines[order.capacitanceBe].RDonne[7];
    d.RTh_K_per_W = Dpt[24];
    d.bench = bench;
    return d;
}

}  // namespace qimspice
