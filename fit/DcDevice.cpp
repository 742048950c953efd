#include "fit/DcDevice.h"

#include <cmath>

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
    std::copy(r.begin(), r.end(), d.dpt_.begin());
    d.dpt_[43] = derived->BetaF;
    d.dpt_[44] = derived->BetaR;
    d.dpt_[45] = derived->IS0;
    d.temperature_degC_ = temperature_degC;
    d.ut_ = ThermalVoltage_V(AbsoluteTemperature_K(temperature_degC));

    // The values the equivalent circuit carries, without tolerances.
    const double ni = IntrinsicConcentration300(r[36], r[37]);
    const TransportValues v = TransportFromRecord(r.data(), ni);
    ParTr p{};
    p.ni = ni;
    p.NB = r[2];
    p.NE = r[8];
    p.NC = r[9];
    p.NB0 = v.NB0;
    p.PE0 = v.PE0;
    p.PC0 = v.PC0;
    p.DN = v.DN;
    p.DP = v.DP;
    p.S = v.S;
    const bool npn = r[0] == 1.0;
    const StoredChargeFactors q = StoredCharge(p, r.data(), npn);
    const double type = r[0];
    d.core_ = {KindCore, derived->BetaF, derived->BetaR, 0, 0, 0, 0, 0, 0, type};
    d.junctionBc_ = {KindJunction, derived->IS0, r[21], r[22], r[30], r[32], derived->BetaR, r[25], r[40], type};
    d.junctionBe_ = {KindJunction, derived->IS0, 0, 0, r[30], r[34], derived->BetaF, r[38], r[39], type};
    d.capacitanceBc_ = {KindCapacitance, r[28], q.QC, r[15], r[13], r[30], r[37], r[36], p.NB * p.NC, type};
    d.capacitanceBe_ = {KindCapacitance, r[28], q.QE, r[14], r[12], r[30], r[37], r[36], p.NB * p.NE, type};
    return d;
}

std::optional<JunctionCurrents> DcDevice::Currents(double vbe_V, double vbc_V) const
{
    double hintsBe[2] = {0, 0}, hintsBc[2] = {0, 0}, hintsCore[2] = {0, 0};
    auto evaluate = [&](const std::array<double, 10>& line, double v, double* hints) -> std::optional<double> {
        LineInputs in{};
        in.RDonne = line.data();
        in.V_V = v;
        in.hints = hints;
        in.VPrec_V = v;
        in.TempC_degC = temperature_degC_;
        in.T_s = 1e40;
        in.Dpt = dpt_.data();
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
    return e.result;
}

std::optional<double> DcDevice::CapacitanceBe_F(double v_V) const { return Capacitance(capacitanceBe_, v_V); }
std::optional<double> DcDevice::CapacitanceBc_F(double v_V) const { return Capacitance(capacitanceBc_, v_V); }

}  // namespace qimfit
