/*
 * Turns a stored record's physical fields into the forward and reverse gains and the saturation
 * current. The path runs from ni to the minority concentrations, then through the two gain
 * denominators, which are inverted last, and the saturation current. DeriveFromRecord opens the
 * fault scope before any of this arithmetic, because the formulas themselves check nothing.
 */
#include "model/Derivation.h"

#include <cmath>

#include "model/FloatFaults.h"
#include "model/Hyperbolic.h"
#include "model/TransistorFields.h"
#include "model/WorkingValues.h"

namespace qimtra {

double IntrinsicConcentration300(double constant, double bandGapEv)
{
    return constant * Power15Of300 * std::exp(-bandGapEv * ChargeQ / TwoKT300_J);
}

double InverseForwardGain(const TransportValues& v)
{
    const double coth = 1.0 / Tanh(v.WE / v.LE);
    return v.DP * v.PE0 * v.WB / (v.DN * v.NB0 * v.LE) * coth * Sinh(v.WB / v.LB) +
           CoshMinusOne(v.WB / v.LB);
}

double InverseReverseGain(const TransportValues& v)
{
    const double coth = 1.0 / Tanh(v.Wc / v.LC);
    return v.DP * v.PC0 * v.LB / (v.DN * v.NB0 * v.LC) * coth * Sinh(v.WB / v.LB) +
           CoshMinusOne(v.WB / v.LB);
}

double SaturationCurrent(const TransportValues& v)
{
    return ChargeQ * v.S * v.DN * v.NB0 / (v.LB * Sinh(v.WB / v.LB));
}

TransportValues TransportFromRecord(const double* f, double ni)
{
    // A concentration entry holds a doping in the record and becomes the minority density ni²/N:
    // ni = 1e16 and N = 1e23 give 1e9. Other entries pass through unchanged.
    const double ni2 = ni * ni;
    TransportValues v{};
    for (const WorkingValueSource& source : WorkingValueTable)
        v.*source.transport = source.concentration ? ni2 / f[source.field] : f[source.field];
    return v;
}

std::optional<DerivedValues> DeriveFromRecord(const double* fields)
{
    FloatFaultScope faults;
    const double ni = IntrinsicConcentration300(fields[Field::NiC], fields[Field::Eg]);
    const TransportValues v = TransportFromRecord(fields, ni);
    DerivedValues out{};
    out.BetaF = 1.0 / InverseForwardGain(v);
    out.BetaR = 1.0 / InverseReverseGain(v);
    out.IS0 = SaturationCurrent(v);
    if (faults.Faulted(out))
        return std::nullopt;
    return out;
}

}  // namespace qimtra
