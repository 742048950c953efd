/*
 * Evaluates the capacitance line and gives the line evaluation its reporting front. CalEquaTr has
 * EvaluateLine pick the equations by the line's kind, then either hands the current back or
 * reports. A failed guard is sent as its error code alone. For a current that is not finite,
 * FaultQuantity replays the tests from the same inputs and the TK, Ut and x left in the
 * Evaluation, so its conditions must stay in step with the evaluation functions.
 */
#include "model/DeviceEquations.h"

#include <string>

#include "model/CallContract.h"
#include "model/ModelReports.h"

namespace qimtra {

namespace {

std::string Value(double v) { return NumberText(v); }

std::string KindName(double kind)
{
    if (kind == KindJunction)
        return "junction";
    if (kind == KindCore)
        return "transport core";
    // An unknown kind ends as the EqKind guard, so a report that gets here concerns a capacitance.
    return "capacitance";
}

// The quantity that made the evaluation fail, found again on the cold path.
std::string FaultQuantity(const LineInputs& in, const Evaluation& e, const LineName& name)
{
    const double* R = in.RDonne;
    // EvaluateStarted refuses a line whose own voltage is not finite, even a core, whose current
    // comes from the two junction voltages.
    if (!std::isfinite(in.V_V))
        return "branch voltage Vm[" + std::to_string(name.branch) + "] = " + Value(in.V_V);
    if (!UsableTemperature(e.TK))
        return "temperature Par2[" + std::to_string(name.component) + "] = " + Value(in.TempC_degC) +
               " degC, not a finite temperature above 0 K";
    const auto neighbour = [](const char* which, const JunctionBranch& b) {
        return std::string(which) + " junction voltage Vm[" + std::to_string(b.branch) + "] = " + Value(b.V_V);
    };
    if (R[JunctionSlot::Kind] == KindJunction) {
        // x stops at 700, but a small n undoes that bound: n = 0.5 gives an exponent of 1400,
        // while exp overflows just above 709.
        if (!std::isfinite(std::exp(e.x / R[JunctionSlot::N])))
            return "exp(V/Ut/n) overflows with the emission coefficient RDonne[4] = " + Value(R[JunctionSlot::N]);
        if (!std::isfinite(std::exp(e.x / R[JunctionSlot::NLeak])))
            return "exp(V/Ut/n) of the leakage term overflows with its emission coefficient RDonne[7] = " +
                   Value(R[JunctionSlot::NLeak]);
        const bool avalanche = R[JunctionSlot::BV] != 0.0 && in.V_V < 0.0 && in.V_V > -R[JunctionSlot::BV];
        if (avalanche && !std::isfinite(in.be.V_V))
            return neighbour("B-E", in.be);
        // The ratio |V / BV| is below 1 here, yet with a tiny exponent pow can round to 1, which
        // makes the divisor 0.
        if (avalanche && !std::isfinite(AvalancheMultiplication(in.V_V, R[JunctionSlot::BV], R[JunctionSlot::NBV])))
            return "avalanche multiplication is infinite at V = " + Value(in.V_V) +
                   " V (breakdown voltage RDonne[2] = " + Value(R[JunctionSlot::BV]) + ", exponent RDonne[3] = " + Value(R[JunctionSlot::NBV]) +
                   ")";
        return "current is not a finite number";
    }
    if (R[CoreSlot::Kind] == KindCore) {
        if (!std::isfinite(in.be.V_V))
            return neighbour("B-E", in.be);
        if (!std::isfinite(in.bc.V_V))
            return neighbour("B-C", in.bc);
        const CoreData d = CoreDataAt(in.Dpt, e.TK);
        // Recomputed with EvaluateCore's arguments, because the evaluation keeps only the current
        // and not q1, q2, qb or the exponentials.
        const CoreTerms t = CoreCurrent(in.be.V_V, in.bc.V_V, BoundedExponent(in.be.V_V, e.Ut),
                                        BoundedExponent(in.bc.V_V, e.Ut), d);
        if (!std::isfinite(t.eF) || !std::isfinite(t.eR))
            return "exp(V/Ut/n) overflows with the emission coefficient Dpt[30] = " + Value(d.n);
        // Tested before qb, which is NaN in this case and would not compare equal to 0. With q1 =
        // 0.5 and q2 = -1 the argument is -0.75.
        if (t.q1 * t.q1 + t.q2 < 0.0)
            return "negative square-root argument q1^2 + q2 = " + Value(t.q1 * t.q1 + t.q2) +
                   " (IS = Dpt[45] at the temperature = " + Value(d.IS_A) + ", knee currents Dpt[41] = " + Value(d.IKneeBe_A) +
                   ", Dpt[42] = " + Value(d.IKneeBc_A) + ")";
        // Happens when q1 is not positive and q2 is too small to change q1^2: q1 = -0.5 gives -0.5
        // + sqrt(0.25) = 0.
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
    what += ", " + KindName(in.RDonne[CoreSlot::Kind]) + " (line " + std::to_string(name.line) + "): ";
    what += FaultQuantity(in, e, name);
    ReportCall(name.where, what);
}

}  // namespace

// The current is a backward difference over the time step: 1e-12 F moving by 0.5 V in 1e-9 s gives
// 5e-4 A.
Outcome EvaluateCapacitance(LineInputs in, Evaluation& e)
{
    const double* R = in.RDonne;
    if (R[CapacitanceSlot::N] == 0.0)
        return FailedGuard(e, ModelError::EqRDonne5);
    if (e.Ut == 0.0f)
        return FailedGuard(e, ModelError::EqUt);
    const double V = in.V_V;
    e.x = BoundedExponent(V, e.Ut);
    // Ni(TK), Vbi and F depend only on the temperature and the line's constants.
    const CapacitanceTerms terms = CapacitanceTermsAt(e.TK, e.Ut, R[CapacitanceSlot::Eg], R[CapacitanceSlot::NiC],
                                                      R[CapacitanceSlot::DopingProduct]);
    // An overflowing exponential makes this part 0 and does not fail the line.
    const double Cd = FiniteOrZero(
        DiffusionCapacitance_F(e.x, e.Ut, R[CapacitanceSlot::ChargeFactor] * terms.F, R[CapacitanceSlot::N]));
    // Written without a null test, so the caller must supply a hint row; it stays written if a
    // guard below fails.
    in.hints[1] = HintFactor * R[CapacitanceSlot::N];
    if (R[CapacitanceSlot::DopingProduct] == 0.0)
        return FailedGuard(e, ModelError::EqRDonne8);
    if (terms.Ni == 0.0)
        return FailedGuard(e, ModelError::EqNi);
    const float Vbi = terms.Vbi;
    double I = 0.0;
    // Reverse bias keeps the base 1 - V / Vbi above 1: V = -2.25 and Vbi = 0.75 give 4, so m = 0.5
    // halves Cj0.
    if (Vbi > 0.0f && V < 0.0) {
        const double Cj = FiniteOrZero(DepletionCapacitance_F(V, Vbi, R[CapacitanceSlot::Cj0], R[CapacitanceSlot::M]));
        // Coming from forward bias, the depletion part counts only the swing below Vbi: from 0.9 V
        // to -0.25 V with Vbi = 0.75 it takes -1.0 V, while C below takes the full -1.15 V.
        const double Vref = in.VPrec_V >= Vbi ? static_cast<double>(Vbi) : in.VPrec_V;
        I = Cj * (V - Vref) / in.T_s;
    }
    const double C = FiniteOrZero(Cd + R[CapacitanceSlot::Cx]);
    // A zero T_s leaves an infinity or NaN here, which EvaluateStarted turns into NotFinite.
    e.result = C * (V - in.VPrec_V) / in.T_s + I;
    return std::isfinite(in.VPrec_V) ? Outcome::Done : Outcome::NotFinite;
}

bool CalEquaTr(const LineInputs& in, double& iq, const LineName& name)
{
    // TK and Ut start without a value; EvaluateLine sets them before anything reads them, the
    // report included.
    Evaluation e;
    const Outcome outcome = EvaluateLine(in, e);
    if (outcome == Outcome::Done) [[likely]] {
        iq = e.result;
        return false;
    }
    if (outcome == Outcome::Guard)
        Reports().Error(e.guard);
    else
        ReportNotFinite(in, e, name);
    return true;
}

}  // namespace qimtra
