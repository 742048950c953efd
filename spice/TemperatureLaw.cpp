/*
 * Gives the temperature laws twice: as numbers at one chosen temperature, and as text that the
 * simulator evaluates at its own. A change to one form must be made in the other.
 */
#include "spice/TemperatureLaw.h"

#include <cmath>

#include "model/DeviceEquations.h"
#include "model/TemperatureLaw.h"
#include "spice/SpiceText.h"

namespace qimspice {

using namespace qimtra;

Temperature AtTemperature(const SpiceDevice& d, double TempC_degC)
{
    Temperature t{};
    t.TempC_degC = TempC_degC;
    t.TK_K = AbsoluteTemperature_K(TempC_degC);
    t.Ut_V = ThermalVoltage_V(t.TK_K);
    t.transportFactor = SaturationLaw(t.TK_K, d.Eg_eV);
    // Leakage follows a root of the transport factor: a factor of 16 with nLeak = 2 gives 4.
    t.leakFactorBe = std::pow(t.transportFactor, 1.0 / d.be.nLeak);
    t.leakFactorBc = std::pow(t.transportFactor, 1.0 / d.bc.nLeak);
    return t;
}

std::string TemperatureKelvinText() { return "(temper+273.15)"; }

std::string TransportFactorText(const SpiceDevice& d)
{
    // (TK / 300)^3 e^(Eg q / k (1/300 - 1/TK)), as SaturationLaw writes it.
    const std::string TK = TemperatureKelvinText();
    // Folds Eg q / k into one number, about 12986 for Eg = 1.12. At TK = 300 the whole factor is
    // 1.
    const double qOverK = static_cast<double>(ChargeQ32) / static_cast<double>(BoltzmannK);
    return "(pwr(" + TK + "/300,3)*exp(" + Number(d.Eg_eV * qOverK) + "*(1/300-1/" + TK + ")))";
}

std::string LeakFactorText(const SpiceDevice& d, const JunctionValues& j)
{
    return "pwr(" + TransportFactorText(d) + "," + Number(1.0 / j.nLeak) + ")";
}

}  // namespace qimspice
