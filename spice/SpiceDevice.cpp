/*
 * Gathers one transistor into a SpiceDevice from two sources: the data block Dpt, read at fixed
 * indices, and the equivalent-circuit lines, found by element through LineOf. The numbers are
 * copied, so the caller may free both arrays afterwards. Record, name and text keep their defaults
 * until the caller fills them in.
 */
#include "spice/SpiceDevice.h"

#include "model/InitParTr.h"

namespace qimspice {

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
    // Whatever is not 1 counts as PNP here, so other types must be refused before the call, as
    // PlaceRecord does.
    d.npn = Dpt[0] == 1.0;
    // The lines stand in the order InitParTr enters them, which differs between the types.
    using qimtra::Element;
    const auto line = [&](Element e) -> const RComposant& { return lines[qimtra::LineOf(e, d.npn)]; };
    d.IS_A = Dpt[45];
    d.n = Dpt[30];
    d.VEarlyBc_V = Dpt[26];
    d.VEarlyBe_V = Dpt[27];
    d.IKneeBe_A = Dpt[41];
    d.IKneeBc_A = Dpt[42];
    d.be = Junction(line(Element::JunctionBE), line(Element::CapacitanceBE));
    d.bc = Junction(line(Element::JunctionBC), line(Element::CapacitanceBC));
    d.RC_Ohm = line(Element::CollectorResistance).RDonne[0];
    d.RE_Ohm = line(Element::EmitterResistance).RDonne[0];
    d.RB_Ohm = line(Element::BaseResistance).RDonne[0];
    // Both values are read from the base-emitter capacitance line alone, and serve the built-in
    // voltage of both junctions.
    d.Eg_eV = line(Element::CapacitanceBE).RDonne[6];
    d.NiConstant = line(Element::CapacitanceBE).RDonne[7];
    d.RTh_K_per_W = Dpt[24];
    d.bench = bench;
    return d;
}

}  // namespace qimspice
