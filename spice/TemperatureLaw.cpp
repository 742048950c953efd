/*
 * Builds the temperature factors as expression text, each law wrapping the one before, so the
 * simulator evaluates them at its own temperature while the device's constants go in as numbers.
 */
#include "spice/TemperatureLaw.h"

#include "model/PhysicalConstants.h"
#include "spice/SpiceText.h"

namespace qimspice {

using namespace qimtra;

std::string TemperatureKelvinText() { return "(temper+273.15)"; }

std::string SaturationLawText(double Eg_eV)
{
    // (TK / 300)^3 e^(Eg q / k (1/300 - 1/TK)), as SaturationLaw writes it.
    const std::string TK = TemperatureKelvinText();
    return "(pwr(" + TK + "/300,3)*exp(" + Number(Eg_eV * ChargeOverBoltzmann_K_per_V) + "*(1/300-1/" + TK + ")))";
}

std::string TransportFactorText(const SpiceDevice& d) { return SaturationLawText(d.Be().Eg_eV); }

std::string LeakFactorText(const SpiceDevice& d, const JunctionData& j)
{
    // nLeak = 2 writes the exponent 0.5, the square root of F.
    return "pwr(" + TransportFactorText(d) + "," + Number(1.0 / j.nLeak) + ")";
}

}  // namespace qimspice
