/*
 * Translates a device and its Early fit into named card parameters. Emission coefficients are
 * multiplied by the k/q ratio and the band gap is divided by it, while the built-in voltages are
 * evaluated at 300 K whatever temperature the fit used.
 */
#include "spice/GummelPoonCard.h"

#include <cmath>

#include "model/DeviceEquations.h"

namespace qimspice {

using namespace qimtra;

// About 1.00089: n = 1 becomes NF = 1.00089, whose product with the simulator's smaller thermal
// voltage is the model's n Ut again.
double ThermalVoltageRatio() { return BoltzmannOverCharge_V_per_K / (SimulatorBoltzmannK / SimulatorChargeQ); }

double BuiltInVoltage300_V(const SpiceDevice& d, const JunctionValues& j)
{
    const float TK = AbsoluteTemperature_K(NominalTemperature_degC);
    const double Ut = ThermalVoltage_V(TK);
    const double Ni = IntrinsicConcentration(d.NiConstant, TK, d.Eg_eV);
    return BuiltInVoltage_V(Ut, j.dopingProduct, Ni);
}

std::vector<CardParameter> CardParameters(const SpiceDevice& d, const EarlyFit& fit)
{
    const double r = ThermalVoltageRatio();
    // The diffusion capacitance (q/2)(Q/Ut) e^(V/nUt) is the transit time times
    // the diode's conductance IS/(nUt) e^(V/nUt).
    const auto transitTime = [&](const JunctionValues& j) {
        // Equating the two expressions cancels Ut and the exponential and leaves (q/2) Q n / IS,
        // so one constant holds at every bias.
        return static_cast<double>(ChargeQ32) / 2.0 * j.chargeFactor * j.nCap / d.IS_A;
    };
    std::vector<CardParameter> p{
        {"IS", d.IS_A},
        {"BF", d.be.gain},
        {"BR", d.bc.gain},
        {"NF", d.n * r},
        {"NR", d.n * r},
    };
    // Infinity has no number a card could carry; SPICE simulators take an absent VAF or VAR as
    // infinite.
    if (std::isfinite(fit.VAF_V))
        p.push_back({"VAF", fit.VAF_V});
    if (std::isfinite(fit.VAR_V))
        p.push_back({"VAR", fit.VAR_V});
    const std::vector<CardParameter> rest{
        {"IKF", d.IKneeBe_A},
        {"IKR", d.IKneeBc_A},
        {"ISE", d.be.ISleak_A},
        {"NE", d.be.nLeak * r},
        {"ISC", d.bc.ISleak_A},
        {"NC", d.bc.nLeak * r},
        {"RB", d.RB_Ohm},
        {"RC", d.RC_Ohm},
        {"RE", d.RE_Ohm},
        {"CJE", d.be.Cj0_F},
        {"VJE", BuiltInVoltage300_V(d, d.be)},
        {"MJE", d.be.m},
        {"CJC", d.bc.Cj0_F},
        {"VJC", BuiltInVoltage300_V(d, d.bc)},
        {"MJC", d.bc.m},
        {"TF", transitTime(d.be)},
        {"TR", transitTime(d.bc)},
        {"EG", d.Eg_eV / r},
        {"XTI", 3.0},
        {"XTB", 0.0},
        {"TNOM", NominalTemperature_degC},
    };
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}

}  // namespace qimspice
