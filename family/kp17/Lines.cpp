/*
 * Computes voltage and current of one calculation line and answers the solver's operation codes
 * with them. Calculate checks its arguments, has Evaluate turn the unknown into a voltage/current
 * pair, then hands out the parts that Op asks for. Apart from operations 3 and 4, which just zero
 * iq, outputs are written after the last check, so a failed call leaves them untouched.
 */
#include <cmath>

#include "family/kp17/Kp17.h"
#include "contract/SharedArray.h"

namespace kp17 {

bool VoltageDefined(const RComposant& line)
{
    switch (line.RNumCompo) {
    case LineVoltageSource:
    case LineGround: return true;
    // Must match the zero test in Evaluate: at exactly 0 ohms x is a current, at any other value a
    // voltage.
    case LineResistor: return line.RDonne[0] == 0.0;
    default: return false;
    }
}

bool Evaluate(const RComposant& line, double x, BranchState* out)
{
    const double value = line.RDonne[0];
    BranchState s{};
    switch (line.RNumCompo) {
    case LineResistor:
        if (value == 0.0)
            s = {0.0, x};  // a short: its current is the unknown
        else
            s = {x, x / value};
        break;
    case LineVoltageSource: s = {value, x}; break;
    case LineCurrentSource: s = {x, value}; break;
    case LineGround: s = {0.0, x}; break;
    default: return false;
    }
    // Also catches overflow in x / value: 1e10 V across 1e-300 ohms gives infinity.
    if (!std::isfinite(s.v) || !std::isfinite(s.i))
        return false;
    *out = s;
    return true;
}

bool Calculate(uint16_t Op, PTRc* R, int32_t i, TI* Ai, TI* Vi, double* iq, TI* Vm, int32_t i1, int16_t* Ok)
{
    if (iq == nullptr)
        return true;
    if (Op == 3 || Op == 4) {
        *iq = 0.0;
        return false;
    }
    if (Op < 1 || Op > 6)
        return false;
    if (R == nullptr || !SharedArray<RComposant>::InRange(*R, i) || Vm == nullptr ||
        !SharedArray<double>::InRange(*Vm, i1))
        return true;
    const RComposant& line = (*R)[i];
    BranchState s;
    if (!Evaluate(line, (*Vm)[i1], &s))
        return true;
    // Operation 6 hands out no current, so Ai may be null there.
    const bool writesCurrent = Op == 1 || Op == 2 || Op == 5;
    if (writesCurrent && (Ai == nullptr || !SharedArray<double>::InRange(*Ai, i1)))
        return true;
    if ((Op == 5 || Op == 6) && Ok == nullptr)
        return true;
    switch (Op) {
    case 1:
    case 2:
        // Vi is optional: without a usable slot the voltage still reaches the caller through iq in
        // operation 1.
        if (Vi != nullptr && SharedArray<double>::InRange(*Vi, i1))
            (*Vi)[i1] = s.v;
        (*Ai)[i1] = s.i;
        *iq = Op == 1 ? s.v : s.i;
        break;
    case 5:
        (*Ai)[i1] = s.i;
        [[fallthrough]];
    case 6:
        *iq = s.v;
        *Ok = line.RNumCompo == LineVoltageSource ? OkVoltageSource : OkNothingKept;
        break;
    }
    return false;
}

}  // namespace kp17
