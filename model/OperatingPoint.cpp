/*
 * Computes the linear resistance or capacitance that stands for one transistor line at given
 * voltages. OperatingPoint resets the result, lets ResolveLine check the indices and gather the
 * inputs, and passes them to CalOperaTr, which chooses the formulas by the kind in the line's
 * first value. Each branch tests its divisors and parameters first, computes under a
 * floating-point fault scope, and writes its one result field only when the outcome is finite.
 * True means failure here, the opposite of ResolveLine.
 */
#include "model/OperatingPoint.h"

#include <cmath>
#include <string_view>
#include <cstring>
#include <string>

#include "model/CallContract.h"
#include "model/DeviceEquations.h"
#include "model/FloatFaults.h"
#include "model/ModelReports.h"
#include "model/TransistorFields.h"

namespace qimtra {

namespace {

constexpr char16_t kWhere[] = u"CalOpera";

// A quantity computed under the fault rule of the capacitance line: a fault
// inside it gives `fallback`, and no fault of it reaches the caller's scope.
template <class Computation>
double Protected(Computation&& compute, double fallback)
{
    FloatFaultScope faults;
    const double value = compute();
    return faults.Faulted(value) || !std::isfinite(value) ? fallback : value;
}

// Limits from above only: 1.2 V becomes 0.9 V and -5 V stays. Positive infinity would also become
// 0.9 V, so the callers test the unbounded voltage for being finite.
double Bounded(double V_V) { return V_V > NominalForward_V ? NominalForward_V : V_V; }

// The voltage shown is the line's own, even when a neighbouring junction's voltage caused the
// fault.
[[gnu::cold]] void ReportFault(const ResolvedLine& rl, const char* kind, const char* quantity)
{
    ReportCall(kWhere, ComponentName(*rl.owner) + ", " + kind + " (line " + std::to_string(rl.name.line) +
                           "): arithmetic fault in the " + quantity + " (V = " + NumberText(rl.inputs.V_V) +
                           " V, temperature " + NumberText(rl.inputs.TempC_degC) + " degC)");
}

}  // namespace

void InitialiseOpera(TOpera& Res)
{
    std::memset(&Res, 0, sizeof Res);
    Res.Index1 = -1;
    Res.Index2 = -1;
}

bool CalOperaTr(const ResolvedLine& rl, TOpera& Res)
{
    const LineInputs& in = rl.inputs;
    const double* R = in.RDonne;
    FloatFaultScope faults;
    const float TK = AbsoluteTemperature_K(in.TempC_degC);
    const float Ut = ThermalVoltage_V(TK);
    const double V = in.V_V;
    const double Vx = V < 0.0 ? V : NominalForward_V;
    const double x = Vx / Ut;
    // A NaN fails the comparison with 0 and would be evaluated as 0.9 V, giving a plausible
    // result; this flag makes the branches reject it.
    const bool inputsFinite = std::isfinite(V);
    const double kind = R[JunctionSlot::Kind];
    if (!UsableTemperature(TK)) {
        ReportCall(kWhere, ComponentName(*rl.owner) + " (line " + std::to_string(rl.name.line) +
                               "): temperature Par2[" + std::to_string(rl.affi) + "] = " +
                               NumberText(in.TempC_degC) + " degC, not a finite temperature above 0 K");
        return true;
    }

    if (kind == KindJunction) {
        // The comma expression reports the guard and then returns true, the failure value.
        if (R[JunctionSlot::N] == 0.0)
            return Reports().Error(ModelError::OpRDonne4), true;
        const JunctionSaturation sat = JunctionSaturationAt(R, in.Dpt, TK);
        double I = JunctionCurrent_A(x, sat.IS_A, R[JunctionSlot::Gain], R[JunctionSlot::N], sat.ISleak_A, R[JunctionSlot::NLeak]);
        const double BV = R[JunctionSlot::BV];
        bool neighbourFinite = true;
        // Applies to reverse voltage on a junction with a breakdown voltage. With BV 50, a V of
        // -60 adds the breakdown current, while -20 subtracts the avalanche current, which depends
        // on the B-E voltage.
        if (BV != 0.0 && V < 0.0) {
            if (R[JunctionSlot::NBV] == 0.0)
                return Reports().Error(ModelError::OpRDonne3), true;
            if (V <= -BV) {
                I += BreakdownCurrent_A(V, BV);
            } else {
                const double M = AvalancheMultiplication(V, BV, R[JunctionSlot::NBV]);
                const double xbe = Bounded(in.be.V_V) / Ut;
                // Tested only where the B-E voltage enters the current, so a bad neighbour does
                // not fail a junction that ignores it.
                neighbourFinite = std::isfinite(in.be.V_V);
                I -= AvalancheCurrent_A(M, xbe, sat.IS_A, R[JunctionSlot::N], R[JunctionSlot::Gain]);
            }
        }
        double r = I == 0.0 ? SmallestResistance_Ohm : Vx / I;
        // Keeps the sign while raising the magnitude: 0.9 V at 200 A gives 0.0045 ohm, which
        // becomes 0.01. A NaN fails the comparison and is caught by the test below.
        if (std::fabs(r) < SmallestResistance_Ohm)
            r = std::copysign(SmallestResistance_Ohm, r);
        if (faults.Faulted(r, I) || !std::isfinite(r) || !std::isfinite(I) || !inputsFinite || !neighbourFinite) {
            ReportFault(rl, "junction", "equivalent resistance");
            return true;
        }
        Res.ROpera = r;
        return false;
    }
    if (kind == KindCore) {
        if (in.Dpt[Field::N] == 0.0)
            return Reports().Error(ModelError::OpDpt30), true;
        // The core's current depends on the two neighbouring junction voltages, not on its own V.
        // For Vbe 0.7, Vbc -4.3 and 0.01 A the resistance is 5 / 0.01 = 500 ohm.
        const double Vbe = Bounded(in.be.V_V);
        const double Vbc = Bounded(in.bc.V_V);
        const double I = CoreCurrent(Vbe, Vbc, Vbe / Ut, Vbc / Ut, CoreDataAt(in.Dpt, TK)).current_A;
        const double r = I == 0.0 ? SmallestResistance_Ohm : (Vbe - Vbc) / I;
        if (faults.Faulted(r, I) || !std::isfinite(r) || !std::isfinite(I) || !inputsFinite ||
            !std::isfinite(in.be.V_V) || !std::isfinite(in.bc.V_V)) {
            ReportFault(rl, "transport core", "equivalent resistance");
            return true;
        }
        Res.ROpera = r;
        return false;
    }
    if (kind == KindCapacitance) {
        if (R[CapacitanceSlot::N] == 0.0)
            return Reports().Error(ModelError::OpRDonne5), true;
        // For a finite V only one of the two voltage-dependent parts is computed: x is positive
        // for zero or forward bias and gives Cd, while Cj needs a negative V. A fault in either
        // part drops it to 0 instead of failing the line.
        const double Cd =
            x > 0.0 ? Protected(
                          [&] {
                              // The stored charge follows the temperature as the transport current does.
                              const double F = TransportFactor(TK, R[CapacitanceSlot::Eg]);
                              return DiffusionCapacitance_F(x, Ut, R[CapacitanceSlot::ChargeFactor] * F,
                                                            R[CapacitanceSlot::N]);
                          },
                          0.0)
                    : 0.0;
        const double Ni = IntrinsicConcentration(R[CapacitanceSlot::NiC], TK, R[CapacitanceSlot::Eg]);
        if (R[CapacitanceSlot::DopingProduct] == 0.0)
            return Reports().Error(ModelError::OpRDonne8), true;
        if (Ni == 0.0)
            return Reports().Error(ModelError::OpNi), true;
        const float Vbi = BuiltInVoltage_V(Ut, R[CapacitanceSlot::DopingProduct], Ni);
        const double Cj = Vbi > 0.0f && V < 0.0
                              ? Protected([&] { return DepletionCapacitance_F(V, Vbi, R[CapacitanceSlot::Cj0], R[CapacitanceSlot::M]); }, 0.0)
                              : 0.0;
        // If the sum itself faults, the constant capacitance alone remains, so a Cx that is not
        // finite still fails the test below.
        const double C = Protected([&] { return Cd + Cj + R[CapacitanceSlot::Cx]; }, R[CapacitanceSlot::Cx]);
        if (faults.Faulted(C) || !std::isfinite(C) || !inputsFinite) {
            ReportFault(rl, "capacitance", "equivalent capacitance");
            return true;
        }
        Res.COpera = C;
        return false;
    }
    Reports().Error(ModelError::OpKind);
    return true;
}

bool OperatingPoint(PTAc* A, PTRc* R, TI* Vm, int32_t i, TOpera* Res, int32_t i1, TI* Par2)
{
    if (Res == nullptr) {
        ReportCall(kWhere, "no result record Res");
        return true;
    }
    // Resetting before the line is resolved means a failed call leaves zeros and the -1 indices,
    // not an earlier line's result.
    InitialiseOpera(*Res);
    // With both flags false, ResolveLine touches neither Par nor TY, so they can be null; the
    // previous voltage is then set to 0 and no hint rows are looked up.
    const CallArrays c{kWhere, ArrayOf(A), ArrayOf(R), ArrayOf(Vm), ArrayOf(Par2), nullptr, nullptr, false, false};
    ResolvedLine rl;
    if (!ResolveLine(c, i, i1, rl))
        return true;
    return CalOperaTr(rl, *Res);
}

}  // namespace qimtra
