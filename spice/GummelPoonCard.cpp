/*
 * Expresses the device as Gummel-Poon parameters, converting values where the simulator's k / q or
 * its form of an equation differs from the model's. CardParameters assembles the list from the
 * device, the Early fit and the caller's TF, using the helpers above it. GummelPoonDepletion_F
 * stands apart and evaluates the capacitance such a card implies.
 */
#include "spice/GummelPoonCard.h"

#include <cmath>

#include "model/DeviceEquations.h"

namespace qimspice {

using namespace qimtra;

// About 1.00089. Since the model's Ut is this much larger, emission coefficients are multiplied by
// it and EG is divided by it.
double ThermalVoltageRatio() { return BoltzmannOverCharge_V_per_K / (SimulatorBoltzmannK / SimulatorChargeQ); }

double BuiltInVoltage300_V(const SpiceDevice& d, const JunctionData& j)
{
    const float TK = AbsoluteTemperature_K(NominalTemperature_degC);
    const double Ut = ThermalVoltage_V(TK);
    const double Ni = IntrinsicConcentration(d.Be().NiConstant, TK, d.Be().Eg_eV);
    return BuiltInVoltage_V(Ut, j.dopingProduct, Ni);
}

double ReverseTransitTime_s(const SpiceDevice& d)
{
    // Dividing the capacitance by the diode's conductance cancels Ut and the exponential, which
    // leaves nCap as a factor and IS, which must not be 0, below.
    return static_cast<double>(ChargeQ32) / 2.0 * d.Bc().chargeFactor * d.Bc().nCap / d.Core().IS_A;
}

double GummelPoonDepletion_F(double V, double Cj0, double Vj, double M)
{
    if (V < GummelPoonFC * Vj)
        return Cj0 / std::pow(1.0 - V / Vj, M);
    // Meets the power law at FC Vj in value and slope: for M = 0.5 both give 1.414 Cj0. At V = Vj,
    // where the power law divides by 0, this gives 2.12 Cj0.
    return Cj0 / std::pow(1.0 - GummelPoonFC, 1.0 + M) * (1.0 - GummelPoonFC * (1.0 + M) + M * V / Vj);
}

std::vector<CardParameter> CardParameters(const SpiceDevice& d, const EarlyFit& fit, double TF_s)
{
    const double r = ThermalVoltageRatio();
    std::vector<CardParameter> p{
        {"IS", d.Core().IS_A},
        {"BF", d.Be().gain},
        {"BR", d.Bc().gain},
        {"NF", d.Core().n * r},
        {"NR", d.Core().n * r},
    };
    // Appended between the two lists so that VAF and VAR keep their place before IKF.
    if (std::isfinite(fit.VAF_V))
        p.push_back({"VAF", fit.VAF_V});
    if (std::isfinite(fit.VAR_V))
        p.push_back({"VAR", fit.VAR_V});
    const std::vector<CardParameter> rest{
        {"IKF", d.Core().IKneeBe_A},
        {"IKR", d.Core().IKneeBc_A},
        {"ISE", d.Be().ISleak_A},
        {"NE", d.Be().nLeak * r},
        {"ISC", d.Bc().ISleak_A},
        {"NC", d.Bc().nLeak * r},
        {"RB", d.Resistance_Ohm(Element::BaseResistance)},
        {"RC", d.Resistance_Ohm(Element::CollectorResistance)},
        {"RE", d.Resistance_Ohm(Element::EmitterResistance)},
        {"CJE", d.Be().Cj0_F},
        {"VJE", BuiltInVoltage300_V(d, d.Be())},
        {"MJE", d.Be().m},
        {"CJC", d.Bc().Cj0_F},
        {"VJC", BuiltInVoltage300_V(d, d.Bc())},
        {"MJC", d.Bc().m},
        {"TF", TF_s},
        {"TR", ReverseTransitTime_s(d)},
        {"EG", d.Be().Eg_eV / r},
        {"XTI", 3.0},
        {"XTB", 0.0},
        {"TNOM", NominalTemperature_degC},
    };
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}

}  // namespace qimspice
