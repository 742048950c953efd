/*
 * Holds one transistor as a set of numeric lines and answers for its currents, capacitances and
 * transition frequency by running EvaluateLine on them. A device is filled from derived
 * quantities, from a bare record (derivation first, then the same filling) or by copying lines
 * already placed. Line positions are chosen with the polarity, so the data block has to be in
 * place before derived lines are stored. Queries start from local inputs and zeroed hints, so one
 * query leaves nothing behind for the next.
 */
#include "model/Device.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/Derivation.h"
#include "model/TemperatureLaw.h"
#include "model/TransistorFields.h"

namespace qimtra {

namespace {

// FromDerived walks this list, and LineOf decides where each line goes, so the order here is free;
// an element left out would leave its line unfilled.
constexpr Element kElements[LinesPerTransistor] = {
    Element::CollectorResistance, Element::EmitterResistance, Element::BaseResistance, Element::Core,
    Element::JunctionBC,          Element::JunctionBE,        Element::CapacitanceBC,  Element::CapacitanceBE,
};

Element JunctionLine(Junction j) { return j == Junction::BaseEmitter ? Element::JunctionBE : Element::JunctionBC; }
Element CapacitanceLine(Junction j)
{
    return j == Junction::BaseEmitter ? Element::CapacitanceBE : Element::CapacitanceBC;
}

// The model quantities of a record without tolerances: what the derivation
// gives a placed transistor whose five tolerances are 0.
ParTr NominalQuantities(const double* fields, const DerivedValues& derived)
{
    // Repeats the first steps of DeriveFromRecord, which has already succeeded on these same
    // fields when FromRecord gets here.
    const double ni = IntrinsicConcentration300(fields[Field::NiC], fields[Field::Eg]);
    const TransportValues v = TransportFromRecord(fields, ni);
    ParTr p{};
    p.ni = ni;
    p.NB = fields[Field::NB];
    p.NE = fields[Field::NE];
    p.NC = fields[Field::NC];
    p.NB0 = v.NB0;
    p.PE0 = v.PE0;
    p.PC0 = v.PC0;
    p.DN = v.DN;
    p.DP = v.DP;
    p.LE = v.LE;
    p.WB = v.WB;
    p.LC = v.LC;
    p.WE = v.WE;
    p.LB = v.LB;
    p.Wc = v.Wc;
    p.S = v.S;
    p.BetaF = derived.BetaF;
    p.BetaR = derived.BetaR;
    p.IS0 = derived.IS0;
    p.VCB = fields[Field::VCB];
    p.CjC0 = fields[Field::CjC0];
    p.CCx = fields[Field::CCx];
    p.CjE0 = fields[Field::CjE0];
    p.CEx = fields[Field::CEx];
    return p;
}

}  // namespace

// Area times diffusion length sqrt(tau * D) times equilibrium minority density: a number of
// carriers, with the elementary charge not yet applied. A lifetime of 1e-8 s and D = 1e-4 m²/s
// give a length of 1e-6 m. The minority carriers of collector and emitter are holes in an NPN,
// hence DP, and electrons in a PNP, hence DN.
StoredChargeFactors StoredCharge(const ParTr& p, const double* Dpt, bool npn)
{
    const double D = npn ? p.DP : p.DN;
    return {p.S * std::sqrt(Dpt[Field::TauC] * D) * p.PC0, p.S * std::sqrt(Dpt[Field::TauE] * D) * p.PE0};
}

// Gains, IS0, VCB and the junction capacitances are taken from p, not from Dpt: tolerances act on
// p and leave the data block as it was. Slots that a case does not write stay 0; a resistance
// line, for one, sets R alone.
LineValues ElementValues(Element e, const ParTr& p, const double* Dpt, const StoredChargeFactors& q)
{
    LineValues v{};
    const auto junction = [&](double BV, double NBV, double VMax, double gain, double nLeak, double ISLeak) {
        v[JunctionSlot::Kind] = KindJunction;
        v[JunctionSlot::IS] = p.IS0;
        v[JunctionSlot::BV] = BV;
        v[JunctionSlot::NBV] = NBV;
        v[JunctionSlot::N] = Dpt[Field::N];
        v[JunctionSlot::VMax] = VMax;
        v[JunctionSlot::Gain] = gain;
        v[JunctionSlot::NLeak] = nLeak;
        v[JunctionSlot::ISLeak] = ISLeak;
        v[JunctionSlot::Type] = Dpt[Field::Type];
    };
    const auto capacitance = [&](double chargeFactor, double Cj0, double Cx, double dopingProduct) {
        v[CapacitanceSlot::Kind] = KindCapacitance;
        v[CapacitanceSlot::M] = Dpt[Field::M];
        v[CapacitanceSlot::ChargeFactor] = chargeFactor;
        v[CapacitanceSlot::Cj0] = Cj0;
        v[CapacitanceSlot::Cx] = Cx;
        v[CapacitanceSlot::N] = Dpt[Field::N];
        v[CapacitanceSlot::Eg] = Dpt[Field::Eg];
        v[CapacitanceSlot::NiC] = Dpt[Field::NiC];
        v[CapacitanceSlot::DopingProduct] = dopingProduct;
        v[CapacitanceSlot::Type] = Dpt[Field::Type];
    };
    switch (e) {
    case Element::CollectorResistance:
        v[ResistanceSlot::R] = Dpt[Field::RC];
        break;
    case Element::EmitterResistance:
        v[ResistanceSlot::R] = Dpt[Field::RE];
        break;
    case Element::BaseResistance:
        v[ResistanceSlot::R] = Dpt[Field::RB];
        break;
    case Element::Core:
        v[CoreSlot::Kind] = KindCore;
        v[CoreSlot::BetaF] = p.BetaF;
        v[CoreSlot::BetaR] = p.BetaR;
        v[CoreSlot::Type] = Dpt[Field::Type];
        break;
    case Element::JunctionBC:
        // Only this junction carries breakdown values; the base-emitter line gets 0 for both. Each
        // junction is paired with its own gain, BetaR here and BetaF there.
        junction(p.VCB, Dpt[Field::NBV], Dpt[Field::VbcMax], p.BetaR, Dpt[Field::NCL], Dpt[Field::ISC]);
        break;
    case Element::JunctionBE:
        junction(0, 0, Dpt[Field::VbeMax], p.BetaF, Dpt[Field::NEL], Dpt[Field::ISE]);
        break;
    case Element::CapacitanceBC:
        capacitance(q.QC, p.CjC0, p.CCx, p.NB * p.NC);
        break;
    case Element::CapacitanceBE:
        capacitance(q.QE, p.CjE0, p.CEx, p.NB * p.NE);
        break;
    }
    return v;
}

// Dpt must hold all WrittenEntries values, the three derived ones included. They are copied first
// because Npn() is asked of d, which holds nothing else yet. The temperature is not set here;
// FromRecord does it afterwards.
Device Device::FromDerived(const double* Dpt, const ParTr& p)
{
    Device d;
    std::copy_n(Dpt, WrittenEntries, d.dpt_.begin());
    const bool npn = d.Npn();
    const StoredChargeFactors q = StoredCharge(p, Dpt, npn);
    for (Element e : kElements)
        d.lines_[LineOf(e, npn)] = ElementValues(e, p, Dpt, q);
    return d;
}

std::optional<Device> Device::FromRecord(const double* fields, double TempC_degC)
{
    // Every field is checked, not just those the derivation reads, since others such as the
    // resistances go straight into the lines.
    if (!std::all_of(fields, fields + TransistorFieldCount, [](double v) { return std::isfinite(v); }))
        return std::nullopt;
    const std::optional<DerivedValues> derived = DeriveFromRecord(fields);
    if (!derived || !std::isfinite(derived->BetaF) || !std::isfinite(derived->IS0))
        return std::nullopt;
    DataBlockValues Dpt{};
    std::copy_n(fields, TransistorFieldCount, Dpt.begin());
    Dpt[IndexBetaF] = derived->BetaF;
    Dpt[IndexBetaR] = derived->BetaR;
    Dpt[IndexIS0] = derived->IS0;
    Device d = FromDerived(Dpt.data(), NominalQuantities(fields, *derived));
    d.tempC_ = TempC_degC;
    return d;
}

// Takes the lines as they stand, so tolerances already drawn for the placed transistor are kept
// instead of being derived again. The caller passes LinesPerTransistor consecutive lines, already
// in the order LineOf gives for this polarity, as they are copied by position.
Device Device::FromPlacedLines(const double* Dpt, const RComposant* lines, double TempC_degC)
{
    Device d;
    std::copy_n(Dpt, WrittenEntries, d.dpt_.begin());
    for (int k = 0; k < LinesPerTransistor; ++k)
        std::copy(std::begin(lines[k].RDonne), std::end(lines[k].RDonne), d.lines_[k].begin());
    d.tempC_ = TempC_degC;
    return d;
}

// Joins the junction's two lines into one set. n and nCap come from the same record field in lines
// made by ElementValues, but are read separately so that placed lines are reported exactly as they
// are.
JunctionData Device::JunctionOf(Junction j) const
{
    const LineValues& l = Line(JunctionLine(j));
    const LineValues& c = Line(CapacitanceLine(j));
    JunctionData v{};
    v.IS_A = l[JunctionSlot::IS];
    v.BV_V = l[JunctionSlot::BV];
    v.NBV = l[JunctionSlot::NBV];
    v.n = l[JunctionSlot::N];
    v.VMax_V = l[JunctionSlot::VMax];
    v.gain = l[JunctionSlot::Gain];
    v.nLeak = l[JunctionSlot::NLeak];
    v.ISleak_A = l[JunctionSlot::ISLeak];
    v.m = c[CapacitanceSlot::M];
    v.chargeFactor = c[CapacitanceSlot::ChargeFactor];
    v.Cj0_F = c[CapacitanceSlot::Cj0];
    v.Cx_F = c[CapacitanceSlot::Cx];
    v.nCap = c[CapacitanceSlot::N];
    v.Eg_eV = c[CapacitanceSlot::Eg];
    v.NiConstant = c[CapacitanceSlot::NiC];
    v.dopingProduct = c[CapacitanceSlot::DopingProduct];
    return v;
}

// The lines need no recalculation: they do not depend on the device's temperature, which enters
// only when a line is evaluated.
Device Device::At(double TempC_degC) const
{
    Device d = *this;
    d.tempC_ = TempC_degC;
    return d;
}

DeviceTemperature Device::TermsAt(double TempC_degC) const
{
    // The lines' own terms: the band gap the capacitance lines carry, each
    // junction's leakage coefficient.
    DeviceTemperature t{};
    t.TempC_degC = TempC_degC;
    t.TK_K = AbsoluteTemperature_K(TempC_degC);
    t.Ut_V = ThermalVoltage_V(t.TK_K);
    t.transportFactor = SaturationLaw(t.TK_K, Line(Element::CapacitanceBE)[CapacitanceSlot::Eg]);
    // Leakage grows as the nLeak-th root of the transport factor: a factor of 100 with nLeak = 2
    // gives 10.
    t.leakFactorBe = std::pow(t.transportFactor, 1.0 / Line(Element::JunctionBE)[JunctionSlot::NLeak]);
    t.leakFactorBc = std::pow(t.transportFactor, 1.0 / Line(Element::JunctionBC)[JunctionSlot::NLeak]);
    return t;
}

std::optional<JunctionCurrents> Device::CurrentsAt(double TempC_degC, double vbe_V, double vbc_V) const
{
    double hintsBe[2] = {0, 0}, hintsBc[2] = {0, 0}, hintsCore[2] = {0, 0};
    LineInputs in{};
    in.TempC_degC = TempC_degC;
    // With VPrec_V equal to V_V in each evaluation, this huge step poses a steady state: no
    // voltage change, over practically endless time.
    in.T_s = 1e40;
    in.Dpt = dpt_.data();
    in.be = {0, vbe_V, hintsBe};
    in.bc = {1, vbc_V, hintsBc};
    const bool npn = Npn();
    const auto evaluate = [&](Element e, double v, double* hints) -> std::optional<double> {
        in.RDonne = lines_[LineOf(e, npn)].data();
        in.V_V = v;
        in.hints = hints;
        in.VPrec_V = v;
        Evaluation ev;
        if (EvaluateLine(in, ev) != Outcome::Done)
            return std::nullopt;
        return ev.result;
    };
    // The core has no voltage of its own to pass, hence 0; the two junction voltages reach it
    // through in.be and in.bc. The calls share the one input structure, which evaluate refills
    // each time, so they must run one after another.
    const auto core = evaluate(Element::Core, 0.0, hintsCore);
    const auto be = evaluate(Element::JunctionBE, vbe_V, hintsBe);
    const auto bc = evaluate(Element::JunctionBC, vbc_V, hintsBc);
    if (!core || !be || !bc)
        return std::nullopt;
    return JunctionCurrents{*core, *be, *bc};
}

std::optional<double> Device::Capacitance_F(Junction j, double v_V) const
{
    // With the previous voltage one volt below and a step of one second, the
    // line's current is its whole capacitance: (Cd + Cx) x 1 V / 1 s + Cj x 1 V / 1 s.
    double hints[2] = {0, 0};
    LineInputs in{};
    in.RDonne = Line(CapacitanceLine(j)).data();
    in.V_V = v_V;
    in.hints = hints;
    in.VPrec_V = v_V - 1.0;
    in.TempC_degC = tempC_;
    in.T_s = 1.0;
    in.Dpt = dpt_.data();
    Evaluation e;
    if (EvaluateLine(in, e) != Outcome::Done)
        return std::nullopt;
    return e.result;
}

std::optional<double> Device::TransitionFrequency_Hz(double vbe_V, double vbc_V) const
{
    // One microvolt is tiny beside the thermal voltage, about 26 mV at 300 K, so the central
    // difference stays very close to the slope of an exponential current.
    const double step = 1e-6;
    const auto up = Currents(vbe_V + step, vbc_V);
    const auto down = Currents(vbe_V - step, vbc_V);
    const auto cbe = Capacitance_F(Junction::BaseEmitter, vbe_V);
    const auto cbc = Capacitance_F(Junction::BaseCollector, vbc_V);
    if (!up || !down || !cbe || !cbc)
        return std::nullopt;
    // Vbc is held fixed, so this is the slope of Ic against Vbe alone. A rise of 8e-8 A across the
    // 2e-6 V gives 0.04 S; with 10 pF in total the result is about 637 MHz.
    const double gm = (up->Ic() - down->Ic()) / (2 * step);
    return gm / (2 * std::numbers::pi * (*cbe + *cbc));
}

}  // namespace qimtra
