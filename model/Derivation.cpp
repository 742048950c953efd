#include "model/Derivation.h"

#include <cmath>

#include "model/FloatFaults.h"
#include "model/Hyperbolic.h"
#include "model/TransistorFields.h"

namespace qimtra {

double IntrinsicConcentration300(double constant, double bandGapEv)
{
    return constant * T300Puissance15 * std::exp(-bandGapEv * ChargeQ / DeuxKT300);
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
    TransportValues v{};
    v.DN = f[Field::DN];
    v.LE = f[Field::LE];
    v.WB = f[Field::WB];
    v.DP = f[Field::DP];
    v.LC = f[Field::LC];
    v.WE = f[Field::WE];
    v.LB = f[Field::LB];
    v.Wc = f[Field::Wc];
    v.S = f[Field::S];
    v.NB0 = ni * ni / f[Field::NB];
    v.PE0 = ni * ni / f[Field::NE];
    v.PC0 = ni * ni / f[Field::NC];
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
