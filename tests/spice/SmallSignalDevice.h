// A device as the lines of a small-signal sample record carry it, for the
// tests of the writers and the fit: made by the model's one builder from a
// data block and model quantities chosen for it.
#pragma once

#include "model/Device.h"
#include "model/TransistorFields.h"
#include "spice/SpiceDevice.h"

namespace qimspice {

// A small-signal NPN (or the same values as a PNP).
inline SpiceDevice SmallSignalNpn(bool npn = true)
{
    namespace Field = qimtra::Field;
    qimtra::DataBlockValues Dpt{};
    Dpt[Field::Type] = npn ? 1.0 : 2.0;
    Dpt[qimtra::IndexIS0] = 1e-14;
    Dpt[Field::N] = 1.0;
    Dpt[Field::UA] = 100.0;
    Dpt[Field::UB] = 30.0;
    Dpt[Field::IKF] = 0.3;
    Dpt[Field::IKR] = 0.1;
    Dpt[Field::NEL] = Dpt[Field::NCL] = 2.0;
    Dpt[Field::ISE] = Dpt[Field::ISC] = 1e-14;
    Dpt[Field::M] = 0.4;
    Dpt[Field::NBV] = 6.0;
    Dpt[Field::RC] = 0.3;
    Dpt[Field::RE] = 0.2;
    Dpt[Field::RB] = 10.0;
    Dpt[Field::Eg] = 1.12;
    Dpt[Field::NiC] = 4.7e21;
    qimtra::ParTr p{};
    p.IS0 = 1e-14;
    p.BetaF = 200.0;
    p.BetaR = 5.0;
    p.VCB = 100.0;
    p.NB = p.NE = p.NC = 1e24;  // doping products of 1e48; S = 0: no stored charge
    SpiceDevice d;
    d.record = 1;
    d.name = "TEST";
    d.device = qimtra::Device::FromDerived(Dpt.data(), p);
    d.bench.VceMaxi = 40.0;
    d.bench.IcMaxi = 0.6;
    d.bench.IbMaxi = 0.6 / 200.0;
    d.bench.PasIb = 0.6 / 4000.0;
    return d;
}

// The values the tests change, by name.
inline void SetEarlyVoltages(SpiceDevice& d, double UA_V, double UB_V)
{
    d.device.DataBlock()[qimtra::Field::UA] = UA_V;
    d.device.DataBlock()[qimtra::Field::UB] = UB_V;
}
inline void SetKneeCurrents(SpiceDevice& d, double IKF_A, double IKR_A)
{
    d.device.DataBlock()[qimtra::Field::IKF] = IKF_A;
    d.device.DataBlock()[qimtra::Field::IKR] = IKR_A;
}
inline void RemoveBreakdown(SpiceDevice& d) { d.device.Line(Element::JunctionBC)[qimtra::JunctionSlot::BV] = 0.0; }
inline void SetSeriesResistances(SpiceDevice& d, double R_Ohm)
{
    for (Element e : {Element::CollectorResistance, Element::EmitterResistance, Element::BaseResistance})
        d.device.Line(e)[qimtra::ResistanceSlot::R] = R_Ohm;
}

}  // namespace qimspice
