#include "model/DeviceEquations.h"

#include <string>

#include "model/CallContract.h"
#include "plugin/Errors.h"
#include "plugin/Messages.h"

namespace qimtra {

namespace {

enum class Outcome : uint8_t { Done, Reported, NotFinite };

struct Evaluation {
    float TK;
    float Ut;
    double x = 0.0;  // V / Ut bounded, for the junction and capacitance lines
    double result = 0.0;
};

std::string Value(double v) { return NumberText(v); }

std::string KindName(double kind)
{
    if (kind == KindJunction)
        return "junction";
    if (kind == KindCore)
        return "transport core";
    return "capacitance";
}

// The quantity that made the evaluation fail, found again on the cold path.
std::string FaultQuantity(const LineInputs& in, const Evaluation& e, const LineName& name)
{
    const double* R = in.RDonne;
    if (!std::isfinite(in.V_V))
        return "branch voltage Vm[" + std::to_string(name.branch) + "] = " + Value(in.V_V);
    if (!std::isfinite(in.TempC_degC))
        return "temperature Par2[" + std::to_string(name.component) + "] = " + Value(in.TempC_degC);
    const auto neighbour = [](const char* which, const JunctionBranch& b) {
        return std::string(which) + " junction voltage Vm[" + std::to_string(b.branch) + "] = " + Value(b.V_V);
    };
    if (R[0] == KindJunction) {
        if (!std::isfinite(std::exp(e.x / R[4])))
            return "exp(V/Ut/n) overflows with the emission coefficient RDonne[4] = " + Value(R[4]);
        if (!std::isfinite(std::exp(e.x / R[7])))
            return "exp(V/Ut/n) of the leakage term overflows with its emission coefficient RDonne[7] = " +
                   Value(R[7]);
        const bool avalanche = R[2] != 0.0 && in.V_V < 0.0 && in.V_V > -R[2];
        if (avalanche && !std::isfinite(in.be.V_V))
            return neighbour("B-E", in.be);
        if (avalanche && !std::isfinite(AvalancheMultiplication(in.V_V, R[2], R[3])))
            return "avalanche multiplication is infinite at V = " + Value(in.V_V) +
                   " V (breakdown voltage RDonne[2] = " + Value(R[2]) + ", exponent RDonne[3] = " + Value(R[3]) +
                   ")";
        return "current is not a finite number";
    }
    if (R[0] == KindCore) {
        if (!std::isfinite(in.be.V_V))
            return neighbour("B-E", in.be);
        if (!std::isfinite(in.bc.V_V))
            return neighbour("B-C", in.bc);
        const CoreData d = CoreDataOf(in.Dpt);
        const CoreTerms t = CoreCurrent(in.be.V_V, in.bc.V_V, BoundedExponent(in.be.V_V, e.Ut),
                                        BoundedExponent(in.bc.V_V, e.Ut), d);
        if (!std::isfinite(t.eF) || !std::isfinite(t.eR))
            return "exp(V/Ut/n) overflows with the emission coefficient Dpt[30] = " + Value(d.n);
        if (t.q1 * t.q1 + t.q2 < 0.0)
            return "negative square-root argument q1^2 + q2 = " + Value(t.q1 * t.q1 + t.q2) +
                   " (IS Dpt[45] = " + Value(d.IS_A) + ", knee currents Dpt[41] = " + Value(d.IKneeBe_A) +
                   ", Dpt[42] = " + Value(d.IKneeBc_A) + ")";
        if (t.qb == 0.0)
            return "base charge qb = 0 (Vbc = " + Value(in.bc.V_V) + " V against the Early voltage Dpt[26] = " +
                   Value(d.VEarlyBc_V) + " V, Vbe = " + Value(in.be.V_V) + " V against Dpt[27] = " +
                   Value(d.VEarlyBe_V) + " V)";
        return "current is not a finite number (qb = " + Value(t.qb) + ")";
    }
    if (!std::isfinite(in.VPrec_V))
        return "previous voltage Par[" + std::to_string(name.branch) + "] = " + Value(in.VPrec_V);
    if (in.T_s == 0.0)
        return "time step T = 0";
    return "current is not a finite number (T = " + Value(in.T_s) + ")";
}

[[gnu::cold]] [[gnu::noinline]] void ReportNotFinite(const LineInputs& in, const Evaluation& e, const LineName& name)
{
    std::string what = name.owner != nullptr ? ComponentName(*name.owner) : std::string("component");
    what += ", " + KindName(in.RDonne[0]) + " (line " + std::to_string(name.line) + "): ";
    what += FaultQuantity(in, e, name);
    ReportCall(name.where, what);
}

Outcome Junction(const LineInputs& in, Evaluation& e)
{
    const double* R = in.RDonne;
    if (R[4] == 0.0)
        return ReportError(Erreur::EqRDonne4), Outcome::Reported;
    if (R[6] == 0.0)
        return ReportError(Erreur::EqRDonne6), Outcome::Reported;
    if (R[7] == 0.0)
        return ReportError(Erreur::EqRDonne7), Outcome::Reported;
    const double V = in.V_V;
    e.x = BoundedExponent(V, e.Ut);
    const double I = JunctionCurrent_A(e.x, R[1], R[6], R[4], R[8], R[7]);
    in.hints[1] = HintFactor * R[4];
    const double BV = R[2];
    e.result = I;
    if (BV == 0.0)
        return Outcome::Done;
    in.hints[0] = -BV;
    if (V >= 0.0)
        return Outcome::Done;
    if (R[3] == 0.0)
        return ReportError(Erreur::EqRDonne3), Outcome::Reported;
    if (V <= -BV) {
        e.result = I + BreakdownCurrent_A(V, BV);
        return Outcome::Done;
    }
    const double M = AvalancheMultiplication(V, BV, R[3]);
    double xbe = 0.0;
    if (in.be.hints != nullptr) {
        if (!std::isfinite(in.be.V_V))
            return Outcome::NotFinite;
        xbe = in.be.V_V / e.Ut;
        in.be.hints[1] = HintFactor * R[4];
    }
    if (xbe > ExponentBound)
        xbe = ExponentBound;
    e.result = I - AvalancheCurrent_A(M, xbe, R[1], R[4], R[6]);
    return Outcome::Done;
}

Outcome Core(const LineInputs& in, Evaluation& e)
{
    const double* Dpt = in.Dpt;
    if (Dpt[30] == 0.0)
        return ReportError(Erreur::EqDpt30), Outcome::Reported;
    if (Dpt[27] == 0.0)
        return ReportError(Erreur::EqDpt27), Outcome::Reported;
    if (Dpt[26] == 0.0)
        return ReportError(Erreur::EqDpt26), Outcome::Reported;
    if (Dpt[41] == 0.0)
        return ReportError(Erreur::EqDpt41), Outcome::Reported;
    if (Dpt[42] == 0.0)
        return ReportError(Erreur::EqDpt42), Outcome::Reported;
    const double Vbe = in.be.V_V;
    const double Vbc = in.bc.V_V;
    // An infinite junction voltage would give a finite current through an
    // infinite base charge; it is a failed solver state, not a current.
    if (!std::isfinite(Vbe) || !std::isfinite(Vbc))
        return Outcome::NotFinite;
    const CoreData d = CoreDataOf(Dpt);
    e.result = CoreCurrent(Vbe, Vbc, BoundedExponent(Vbe, e.Ut), BoundedExponent(Vbc, e.Ut), d).current_A;
    if (in.be.hints != nullptr)
        in.be.hints[1] = HintFactor * d.n;
    if (in.bc.hints != nullptr)
        in.bc.hints[1] = HintFactor * d.n;
    return Outcome::Done;
}

Outcome Capacitance(const LineInputs& in, Evaluation& e)
{
    const double* R = in.RDonne;
    if (R[5] == 0.0)
        return ReportError(Erreur::EqRDonne5), Outcome::Reported;
    if (e.Ut == 0.0f)
        return ReportError(Erreur::EqUt), Outcome::Reported;
    const double V = in.V_V;
    e.x = BoundedExponent(V, e.Ut);
    const double Cd = FiniteOrZero(DiffusionCapacitance_F(e.x, e.Ut, R[2], R[5]));
    in.hints[1] = HintFactor * R[5];
    const double Ni = IntrinsicConcentration(R[7], e.TK, R[6]);
    if (R[8] == 0.0)
        return ReportError(Erreur::EqRDonne8), Outcome::Reported;
    if (Ni == 0.0)
        return ReportError(Erreur::EqNi), Outcome::Reported;
    const float Vbi = BuiltInVoltage_V(e.Ut, R[8], Ni);
    double I = 0.0;
    if (Vbi > 0.0f && V < 0.0) {
        const double Cj = FiniteOrZero(DepletionCapacitance_F(V, Vbi, R[3], R[1]));
        const double Vref = in.VPrec_V >= Vbi ? static_cast<double>(Vbi) : in.VPrec_V;
        I = Cj * (V - Vref) / in.T_s;
    }
    const double C = FiniteOrZero(Cd + R[4]);
    e.result = C * (V - in.VPrec_V) / in.T_s + I;
    return std::isfinite(in.VPrec_V) ? Outcome::Done : Outcome::NotFinite;
}

}  // namespace

bool CalEquaTr(const LineInputs& in, double& iq, const LineName& name)
{
    Evaluation e;
    e.TK = AbsoluteTemperature_K(in.TempC_degC);
    e.Ut = ThermalVoltage_V(e.TK);

    const double kind = in.RDonne[0];
    Outcome outcome;
    if (kind == KindJunction) {
        outcome = Junction(in, e);
    } else if (kind == KindCore) {
        outcome = Core(in, e);
    } else if (kind == KindCapacitance) {
        outcome = Capacitance(in, e);
    } else {
        ReportError(Erreur::EqKind);
        return true;
    }
    if (outcome == Outcome::Reported)
        return true;
    if (outcome == Outcome::NotFinite || !std::isfinite(e.result) || !std::isfinite(in.V_V) ||
        !std::isfinite(in.TempC_degC)) {
        ReportNotFinite(in, e, name);
        return true;
    }
    iq = e.result;
    return false;
}

}  // namespace qimtra
