// The device equations of the transistor's own lines: the junctions, the
// transport core and the junction capacitances. The small functions below are
// the formulas, each with its units; CalEquaTr evaluates one line with them.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "contract/UtilTrU4.h"
#include "model/DataBlock.h"
#include "model/LineSlots.h"
#include "model/ModelReports.h"
#include "model/PhysicalConstants.h"
#include "model/TemperatureLaw.h"

namespace qimtra {

// Constants of the equations besides the physical ones (PhysicalConstants.h).
inline constexpr double ExponentBound = 700.0;     // keeps exp(x / n) finite for n >= 1
inline constexpr double HintFactor = 0.8;
inline constexpr double BreakdownSlope_A_per_V = 1000.0;

// TK = TempC + 273.15, in single precision.
inline float AbsoluteTemperature_K(double tempC_degC) { return static_cast<float>(tempC_degC + ZeroCelsius_K); }

// A TK that the equations can use: finite and above 0 K (a NaN fails too).
inline bool UsableTemperature(float TK_K) { return TK_K > 0.0f && TK_K <= std::numeric_limits<float>::max(); }

// Ut = k TK / q in volts, in single precision.
inline float ThermalVoltage_V(float TK_K) { return static_cast<float>(TK_K * BoltzmannOverCharge_V_per_K); }

// x = V / Ut, bounded above by 700; nothing bounds it below.
inline double BoundedExponent(double V_V, double Ut_V)
{
    const double x = V_V / Ut_V;
    return x > ExponentBound ? ExponentBound : x;
}

// e^y, and exactly 0 (what exp gives there) for an exponent far below the
// smallest subnormal's, e^-745.13: the math library's underflow path, which a
// reverse-biased junction at tens of volts would take on every call, is never
// taken. Bounds the exponent from below as x <= 700 bounds it from above.
inline constexpr double ExpUnderflowBound = -746.0;
[[gnu::always_inline]] inline double ExpOf(double y) { return y < ExpUnderflowBound ? 0.0 : std::exp(y); }

// W = the integer nearest to typeCode - 1 (ties to even) is 0: the NPN
// arrangement of the lines; any other W (and a NaN) the PNP arrangement.
inline bool NpnArrangement(double typeCode)
{
    const double w = typeCode - 1.0;
    return w >= -0.5 && w <= 0.5;
}

// Diode and leakage current of a junction, A: IS / gain (e^(x/n) - 1) + ISl e^(x/nl).
// The leakage term has no subtracted 1. x / n is taken as x (1 / n): the
// reciprocal does not wait for x, so no division lies between x and exp.
inline double JunctionCurrent_A(double x, double IS_A, double gain, double n, double ISleak_A, double nLeak)
{
    return IS_A / gain * (ExpOf(x * (1.0 / n)) - 1.0) + ISleak_A * ExpOf(x * (1.0 / nLeak));
}

// Straight continuation beyond breakdown (V <= -BV), A, added to the junction current.
inline double BreakdownCurrent_A(double V_V, double BV_V) { return BreakdownSlope_A_per_V * (V_V + BV_V); }

// Avalanche multiplication for -BV < V < 0: M = 1 / (1 - |V / BV|^exponent).
inline double AvalancheMultiplication(double V_V, double BV_V, double exponent)
{
    return 1.0 / (1.0 - std::pow(std::fabs(V_V / BV_V), exponent));
}

// Current that the multiplication M takes from the junction, A, with xbe the
// bounded exponent of the base-emitter junction and IS, n, gain of the B-C line.
inline double AvalancheCurrent_A(double M, double xbe, double IS_A, double n, double gain)
{
    return (M - 1.0) * (IS_A * (ExpOf(xbe / n) - 1.0) + IS_A * (gain + 1.0) / gain);
}

// The core's data from the data block: IS0, the emission coefficient N, the
// Early voltages UA (dividing Vbc) and UB (dividing Vbe), the knee currents IKF
// and IKR.
struct CoreData {
    double IS_A, n, VEarlyBc_V, VEarlyBe_V, IKneeBe_A, IKneeBc_A;
};
inline CoreData CoreDataOf(const double* Dpt)
{
    return {Dpt[IndexIS0], Dpt[Field::N], Dpt[Field::UA], Dpt[Field::UB], Dpt[Field::IKF], Dpt[Field::IKR]};
}

// The band gap Eg, eV, of the component's data block: the temperature law of
// the saturation currents reads it.
inline double BandGapOf(const double* Dpt) { return Dpt[Field::Eg]; }

// The core's data at TK: IS follows the temperature law.
[[gnu::always_inline]] inline CoreData CoreDataAt(const double* Dpt, float TK_K)
{
    CoreData d = CoreDataOf(Dpt);
    d.IS_A *= TransportFactor(TK_K, BandGapOf(Dpt));
    return d;
}

// A junction line's two saturation currents at TK, A: the diode's RDonne[1]
// times F, the leakage's RDonne[8] times F^(1 / RDonne[7]).
struct JunctionSaturation {
    double IS_A, ISleak_A;
};
[[gnu::always_inline]] inline JunctionSaturation JunctionSaturationAt(const double* RDonne, const double* Dpt,
                                                                      float TK_K)
{
    const JunctionFactors f = JunctionFactorsAt(TK_K, BandGapOf(Dpt), RDonne[JunctionSlot::NLeak]);
    return {RDonne[JunctionSlot::IS] * f.F, RDonne[JunctionSlot::ISLeak] * f.leakage};
}

struct CoreTerms {
    double q1, q2, qb;  // base charge terms
    double eF, eR;      // e^(xbe/n), e^(xbc/n)
    double current_A;   // collector side to emitter side (NPN), emitter to collector (PNP)
};

// Transport current with base-charge modulation: IS / qb (eF - eR), where
// qb = q1 + sqrt(q1^2 + q2), q1 = (Vbc / VA + Vbe / VB + 1) / 2 and
// q2 = IS eF / IKF + IS eR / IKR. xbe and xbc are the exponents of Vbe and Vbc.
// The divisors that do not depend on the voltages are taken as reciprocals and
// ratios computed beside the exponents, which leaves one division after exp.
inline CoreTerms CoreCurrent(double Vbe_V, double Vbc_V, double xbe, double xbc, const CoreData& d)
{
    CoreTerms t;
    t.q1 = (Vbc_V / d.VEarlyBc_V + Vbe_V / d.VEarlyBe_V + 1.0) / 2.0;
    const double perN = 1.0 / d.n;
    t.eF = ExpOf(xbe * perN);
    t.eR = ExpOf(xbc * perN);
    t.q2 = t.eF * (d.IS_A / d.IKneeBe_A) + t.eR * (d.IS_A / d.IKneeBc_A);
    t.qb = t.q1 + std::sqrt(t.q1 * t.q1 + t.q2);
    t.current_A = d.IS_A / t.qb * (t.eF - t.eR);
    return t;
}

// Diffusion capacitance, F: (q / 2) (chargeFactor / Ut) e^(x / n).
inline double DiffusionCapacitance_F(double x, double Ut_V, double chargeFactor, double n)
{
    return static_cast<double>(ChargeQ32) / 2.0 * (chargeFactor / Ut_V) * ExpOf(x / n);
}

// Depletion capacitance in reverse bias, F: Cj0 / (1 - V / Vbi)^m.
inline double DepletionCapacitance_F(double V_V, double Vbi_V, double Cj0_F, double m)
{
    return Cj0_F / std::pow(1.0 - V_V / Vbi_V, m);
}

// The rule of the capacitance line's protected computations: a quantity whose
// computation faults (overflow, division by zero, invalid operation, all of
// which leave a value that is not finite) is taken as 0.
inline double FiniteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

// A neighbouring junction line as the caller resolved it: its branch index (-1
// when it has no branch), its voltage (0 then) and its hint row (null then).
struct JunctionBranch {
    int32_t branch = -1;
    double V_V = 0.0;
    double* hints = nullptr;
};

// Everything one evaluation reads, resolved and range-checked by the caller.
struct LineInputs {
    const double* RDonne;  // the line's ten values
    double V_V;            // its branch voltage Vm[i1]
    double* hints;         // its hint row TY[i1], at least two entries (null in CalOpera)
    double VPrec_V;        // its voltage at the previous time point, Par[i1]
    double TempC_degC;     // the owner's temperature, Par2[AffiCompo]
    double T_s;            // the time step
    const double* Dpt;     // the owner's data block
    JunctionBranch be;     // core: the B-E junction; B-C junction: the B-E junction for avalanche
    JunctionBranch bc;     // core: the B-C junction
};

// The lines besides its own that a line's evaluation reads: the core both
// junctions, a junction with a breakdown voltage the base-emitter junction.
// An index may fall outside R (the caller checks).
struct NeighbourLines {
    bool hasBe = false, hasBc = false;
    int64_t be = 0, bc = 0;
};
inline NeighbourLines NeighboursOf(const RComposant& line, int64_t i)
{
    NeighbourLines n;
    const double kind = line.RDonne[JunctionSlot::Kind];
    if (kind == KindCore) {
        const bool npn = NpnArrangement(line.RDonne[CoreSlot::Type]);
        n.hasBe = n.hasBc = true;
        n.be = npn ? i + 3 : i + 2;
        n.bc = npn ? i + 2 : i + 3;
    } else if (kind == KindJunction && line.RDonne[JunctionSlot::BV] != 0.0) {
        n.hasBe = true;
        n.be = NpnArrangement(line.RDonne[JunctionSlot::Type]) ? i + 1 : i - 1;
    }
    return n;
}

// What names a line in a fault report.
struct LineName {
    const char16_t* where;      // the entry, e.g. u"CalCompo"
    const AComposant* owner;    // the owning component
    int32_t line;               // index in R
    int32_t branch;             // i1
    int32_t component;          // AffiCompo
};

// One evaluation in progress: the single-precision TK and Ut, the bounded
// exponent, the result, and the guard that failed.
struct Evaluation {
    float TK;
    float Ut;
    double x = 0.0;  // V / Ut bounded, for the junction and capacitance lines
    double result = 0.0;
    ModelError guard = ModelError::EqKind;
};

// Done: the current is in result. Guard: the guard in `guard` failed. NotFinite:
// the current would not be a finite number. Nothing is reported here.
enum class Outcome : uint8_t { Done, Guard, NotFinite };

[[gnu::always_inline]] inline Outcome FailedGuard(Evaluation& e, ModelError guard)
{
    e.guard = guard;
    return Outcome::Guard;
}

// The junction line, RDonne[0] = 1.
[[gnu::always_inline]] inline Outcome EvaluateJunction(const LineInputs& in, Evaluation& e)
{
    const double* R = in.RDonne;
    if (R[JunctionSlot::N] == 0.0) [[unlikely]]
        return FailedGuard(e, ModelError::EqRDonne4);
    if (R[JunctionSlot::Gain] == 0.0) [[unlikely]]
        return FailedGuard(e, ModelError::EqRDonne6);
    if (R[JunctionSlot::NLeak] == 0.0) [[unlikely]]
        return FailedGuard(e, ModelError::EqRDonne7);
    const double V = in.V_V;
    e.x = BoundedExponent(V, e.Ut);
    const JunctionSaturation sat = JunctionSaturationAt(R, in.Dpt, e.TK);
    const double I = JunctionCurrent_A(e.x, sat.IS_A, R[JunctionSlot::Gain], R[JunctionSlot::N], sat.ISleak_A, R[JunctionSlot::NLeak]);
    in.hints[1] = HintFactor * R[JunctionSlot::N];
    const double BV = R[JunctionSlot::BV];
    e.result = I;
    if (BV == 0.0)
        return Outcome::Done;
    in.hints[0] = -BV;
    if (V >= 0.0)
        return Outcome::Done;
    if (R[JunctionSlot::NBV] == 0.0) [[unlikely]]
        return FailedGuard(e, ModelError::EqRDonne3);
    if (V <= -BV) {
        e.result = I + BreakdownCurrent_A(V, BV);
        return Outcome::Done;
    }
    const double M = AvalancheMultiplication(V, BV, R[JunctionSlot::NBV]);
    double xbe = 0.0;
    if (in.be.hints != nullptr) {
        if (!std::isfinite(in.be.V_V)) [[unlikely]]
            return Outcome::NotFinite;
        xbe = in.be.V_V / e.Ut;
        in.be.hints[1] = HintFactor * R[JunctionSlot::N];
    }
    if (xbe > ExponentBound)
        xbe = ExponentBound;
    e.result = I - AvalancheCurrent_A(M, xbe, sat.IS_A, R[JunctionSlot::N], R[JunctionSlot::Gain]);
    return Outcome::Done;
}

// The transport core, RDonne[0] = 3, with its values from Dpt.
[[gnu::always_inline]] inline Outcome EvaluateCore(const LineInputs& in, Evaluation& e)
{
    const double* Dpt = in.Dpt;
    if (Dpt[Field::N] == 0.0) [[unlikely]]
        return FailedGuard(e, ModelError::EqDpt30);
    if (Dpt[Field::UB] == 0.0) [[unlikely]]
        return FailedGuard(e, ModelError::EqDpt27);
    if (Dpt[Field::UA] == 0.0) [[unlikely]]
        return FailedGuard(e, ModelError::EqDpt26);
    if (Dpt[Field::IKF] == 0.0) [[unlikely]]
        return FailedGuard(e, ModelError::EqDpt41);
    if (Dpt[Field::IKR] == 0.0) [[unlikely]]
        return FailedGuard(e, ModelError::EqDpt42);
    const double Vbe = in.be.V_V;
    const double Vbc = in.bc.V_V;
    // An infinite junction voltage would give a finite current through an
    // infinite base charge; it is a failed solver state, not a current.
    if (!std::isfinite(Vbe) || !std::isfinite(Vbc)) [[unlikely]]
        return Outcome::NotFinite;
    const CoreData d = CoreDataAt(Dpt, e.TK);
    e.result = CoreCurrent(Vbe, Vbc, BoundedExponent(Vbe, e.Ut), BoundedExponent(Vbc, e.Ut), d).current_A;
    if (in.be.hints != nullptr)
        in.be.hints[1] = HintFactor * d.n;
    if (in.bc.hints != nullptr)
        in.bc.hints[1] = HintFactor * d.n;
    return Outcome::Done;
}

// The capacitance line, RDonne[0] = 2, out of line. It takes copies, so that
// the inlined junction and core keep their inputs in registers.
Outcome EvaluateCapacitance(LineInputs in, Evaluation& e);

// TK and Ut: the head of every evaluation's dependency chain. The empty asm
// statement keeps the compiler from sinking the computation to the first use of
// Ut, after the caller's checks: issued here, it runs beside them.
[[gnu::always_inline]] inline void StartEvaluation(double TempC_degC, Evaluation& e)
{
    e.TK = AbsoluteTemperature_K(TempC_degC);
    e.Ut = ThermalVoltage_V(e.TK);
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm volatile("" : "+x"(e.Ut));
#endif
}

// Evaluates one line of the component's own kind without reporting: Done with
// the current in e.result, which is then a finite number computed from finite
// inputs; otherwise the outcome that CalEquaTr reports. Hints written before a
// failure stay.
// StartEvaluation(in.TempC_degC, e) comes first.
[[gnu::always_inline]] inline Outcome EvaluateStarted(const LineInputs& in, Evaluation& e)
{
    const double kind = in.RDonne[JunctionSlot::Kind];
    Outcome outcome;
    if (kind == KindJunction) {
        outcome = EvaluateJunction(in, e);
    } else if (kind == KindCore) {
        outcome = EvaluateCore(in, e);
    } else if (kind == KindCapacitance) {
        Evaluation c = e;
        outcome = EvaluateCapacitance(in, c);
        e = c;
    } else [[unlikely]]
        return FailedGuard(e, ModelError::EqKind);
    if (outcome != Outcome::Done) [[unlikely]]
        return outcome;
    if (!std::isfinite(e.result) || !std::isfinite(in.V_V) || !UsableTemperature(e.TK)) [[unlikely]]
        return Outcome::NotFinite;
    return Outcome::Done;
}

[[gnu::always_inline]] inline Outcome EvaluateLine(const LineInputs& in, Evaluation& e)
{
    StartEvaluation(in.TempC_degC, e);
    return EvaluateStarted(in, e);
}

// Evaluates one line of the component's own kind. False: the line's current in
// A is in iq. True: a guard failed, or the current would not be a finite number
// (an exp overflow with an emission coefficient below 1, a negative square-root
// argument, a zero base charge, an input that is not finite); the line has been
// sent to the host and iq is unchanged. Hints written before a failure stay.
// Allocates nothing unless it reports.
bool CalEquaTr(const LineInputs& in, double& iq, const LineName& name);

}  // namespace qimtra
