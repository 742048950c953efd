/*
 * Builds the model's element lines for one record at one temperature and evaluates them for
 * currents and capacitances. Make derives the gains and saturation current, fills the parameter
 * set and computes five lines once. Currents and Capacitance then only evaluate these stored
 * lines, and return nothing when the model does not finish one. No evaluation changes the device,
 * so calls may come in any order after Make.
 */
#include "fit/DcDevice.h"

#include <cmath>

#include "model/DataBlock.h"
#include "model/DeviceEquations.h"
#include "model/Derivation.h"
#include "model/InitParTr.h"
#include "model/ParTr.h"

namespace qimfit {

using namespace qimtra;

std::optional<DcDevice> DcDevice::Make(const Record& r, double temperature_degC)
{
    for (double v : r)
        if (!std::isfinite(v))
            return std::nullopt;
    const std::optional<DerivedValues> derived = DeriveFromRecord(r.data());
    if (!derived || !std::isfinite(derived->BetaF) || !std::isfinite(derived->IS0))
        return std::nullopt;
    DcDevice d;
    d.record_ = r;
    // The record is copied first and the three derived values are written over their own slots
    // afterwards, so the copy cannot replace them.
    std::copy(r.begin(), r.end(), d.dpt_.begin());
    d.dpt_[IndexBetaF] = derived->BetaF;
    d.dpt_[IndexBetaR] = derived->BetaR;
    d.dpt_[IndexIS0] = derived->IS0;
    d.temperature_degC_ = temperature_degC;
    d.ut_ = ThermalVoltage_V(AbsoluteTemperature_K(temperature_degC));

    // The values the equivalent circuit carries, without tolerances.
    const double ni = IntrinsicConcentration300(r[Field::NiC], r[Field::Eg]);
    const TransportValues v = TransportFromRecord(r.data(), ni);
    ParTr p{};
    p.ni = ni;
    p.NB = r[Field::NB];
    p.NE = r[Field::NE];
    p.NC = r[Field::NC];
    p.NB0 = v.NB0;
    p.PE0 = v.PE0;
    p.PC0 = v.PC0;
    p.DN = v.DN;
    p.DP = v.DP;
    p.S = v.S;
    p.BetaF = derived->BetaF;
    p.BetaR = derived->BetaR;
    p.IS0 = derived->IS0;
    p.VCB = r[Field::VCB];
    p.CjC0 = r[Field::CjC0];
    p.CCx = r[Field::CCx];
    p.CjE0 = r[Field::CjE0];
    p.CEx = r[Field::CEx];
    // Any type value other than exactly 1.0 is taken as PNP.
    const bool npn = r[Field::Type] == 1.0;
    // Takes the parameters in p, so it must follow all the assignments above; the five lines below
    // need its result in turn.
    const StoredChargeFactors q = StoredCharge(p, r.data(), npn);
    d.core_ = ElementValues(Element::Core, p, r.data(), q);
    d.junctionBc_ = ElementValues(Element::JunctionBC, p, r.data(), q);
    d.junctionBe_ = ElementValues(Element::JunctionBE, p, r.data(), q);
    d.capacitanceBc_ = ElementValues(Element::CapacitanceBC, p, r.data(), q);
    d.capacitanceBe_ = ElementValues(Element::CapacitanceBE, p, r.data(), q);
    return d;
}

std::optional<JunctionCurrents> DcDevice::Currents(double vbe_V, double vbc_V) const
{
    // The hints start at zero on every call, so none are carried over from one bias point to the
    // next.
    double hintsBe[2] = {0, 0}, hintsBc[2] = {0, 0}, hintsCore[2] = {0, 0};
    auto evaluate = [&](const std::array<double, 10>& line, double v, double* hints) -> std::optional<double> {
        LineInputs in{};
        in.RDonne = line.data();
        in.V_V = v;
        in.hints = hints;
        // With the previous voltage equal to the present one and a step of 1e40 s, charging
        // currents vanish and the DC current remains.
        in.VPrec_V = v;
        in.TempC_degC = temperature_degC_;
        in.T_s = 1e40;
        in.Dpt = dpt_.data();
        // Every line is given both junction voltages, whichever voltage is its own; the core line
        // gets 0 V and depends on the bias through these two.
        in.be = {0, vbe_V, hintsBe};
        in.bc = {1, vbc_V, hintsBc};
        Evaluation e;
        if (EvaluateLine(in, e) != Outcome::Done)
            return std::nullopt;
        return e.result;
    };
    const auto core = evaluate(core_, 0.0, hintsCore);
    const auto be = evaluate(junctionBe_, vbe_V, hintsBe);
    const auto bc = evaluate(junctionBc_, vbc_V, hintsBc);
    // One failed line voids the whole point, since the terminal currents are sums and differences
    // of all three.
    if (!core || !be || !bc)
        return std::nullopt;
    return JunctionCurrents{*core, *be, *bc};
}

std::optional<double> DcDevice::Capacitance(const std::array<double, 10>& line, double v_V) const
{
    // With the previous voltage one volt below and a step of one second, the
    // line's current is its whole capacitance: (Cd + Cx) x 1 V / 1 s + Cj x 1 V / 1 s.
    double hints[2] = {0, 0};
    LineInputs in{};
    in.RDonne = line.data();
    in.V_V = v_V;
    in.hints = hints;
    in.VPrec_V = v_V - 1.0;
    in.TempC_degC = temperature_degC_;
    in.T_s = 1.0;
    in.Dpt = dpt_.data();
    Evaluation e;
    if (EvaluateLine(in, e) != Outcome::Done)
        return std::nullopt;
    // The number is a current in amperes read as farads: 8e-12 A over this step means 8 pF.
    return e.result;
}

std::optional<double> DcDevice::CapacitanceBe_F(double v_V) const { return Capacitance(capacitanceBe_, v_V); }
std::optional<double> DcDevice::CapacitanceBc_F(double v_V) const { return Capacitance(capacitanceBc_, v_V); }

}  // namespace qimfit
