#include "model/Derivation.h"

#include <cmath>

#include "model/FloatFaults.h"

namespace qimtra {

double IntrinsicConcentration300(double constant, double bandGapEv)
{
    return constant * T300Puissance15 * std::exp(-bandGapEv * ChargeQ / DeuxKT300);
}

double InverseForwardGain(const TransportValues& v)
{
    const double coth = 1.0 / std::tanh(v.WE / v.LE);
    return v.DP * v.PE0 * v.WB / (v.DN * v.NB0 * v.LE) * coth * std::sinh(v.WB / v.LB) +
           std::cosh(v.WB / v.LB) - 1.0;
}

double InverseReverseGain(const TransportValues& v)
{
    const double coth = 1.0 / std::tanh(v.Wc / v.LC);
    return v.DP * v.PC0 * v.LB / (v.DN * v.NB0 * v.LC) * coth * std::sinh(v.WB / v.LB) +
           std::cosh(v.WB / v.LB) - 1.0;
}

double SaturationCurrent(const TransportValues& v)
{
    return ChargeQ * v.S * v.DN * v.NB0 / (v.LB * std::sinh(v.WB / v.LB));
}

TransportValues TransportFromRecord(const double* f, double ni)
{
    TransportValues v{};
    v.DN = f[1];
    v.LE = f[3];
    v.WB = f[4];
    v.DP = f[5];
    v.LC = f[6];
    v.WE = f[7];
    v.LB = f[16];
    v.Wc = f[17];
    v.S = f[29];
    v.NB0 = ni * ni / f[2];
    v.PE0 = ni * ni / f[8];
    v.PC0 = ni * ni / f[9];
    return v;
}

std::optional<DerivedValues> DeriveFromRecord(const double* fields)
{
    FloatFaultScope faults;
    const double ni = IntrinsicConcentration300(fields[36], fields[37]);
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
