#include "spice/Subcircuit.h"

#include "model/DeviceEquations.h"
#include "spice/SpiceText.h"
#include "spice/TemperatureLaw.h"

namespace qimspice {

namespace {

using qimtra::BoltzmannK;
using qimtra::ChargeQ32;

std::string N(double v) { return Number(v); }

// Node names inside the subcircuit: the pins, and inside the series
// resistances the inner collector, base and emitter (a pin itself when its
// resistance is 0).
struct Nodes {
    std::string c = "c", b = "b", e = "e";
    std::string ci, bi, ei;
};

// V(p,n) of a junction, positive in forward bias.
std::string Forward(const std::string& pSide, const std::string& nSide) { return "V(" + pSide + "," + nSide + ")"; }

// e^(x/n) with x = V/Ut bounded above by 700, as the equations write it.
std::string ThermalVoltage() { return "(" + N(qimtra::BoltzmannOverCharge_V_per_K) + "*" + TemperatureKelvinText() + ")"; }

std::string Exponential(const std::string& V, double n)
{
    return "exp(min(" + V + "/" + ThermalVoltage() + ",700)/" + N(n) + ")";
}

std::string JunctionExpression(const SpiceDevice& d, const JunctionData& j, const std::string& V,
                               const std::string& VbeForAvalanche)
{
    const std::string IS = "(" + N(j.IS_A) + "*" + TransportFactorText(d) + ")";
    const std::string leakFactor = LeakFactorText(d, j);
    std::string diode = IS + "/" + N(j.gain) + "*(" + Exponential(V, j.n) + "-1)+" + N(j.ISleak_A) + "*" +
                        leakFactor + "*" + Exponential(V, j.nLeak);
    if (j.BV_V == 0.0)
        return diode;
    const std::string BV = N(j.BV_V);
    const std::string M = "(1/(1-pwr(abs(" + V + "/" + BV + ")," + N(j.NBV) + ")))";
    const std::string avalanche = "(" + M + "-1)*(" + IS + "*(" + Exponential(VbeForAvalanche, j.n) + "-1)+" + IS +
                                  "*" + N((j.gain + 1.0) / j.gain) + ")";
    return "(" + diode + ")+(" + V + ">=0 ? 0 : (" + V + "<=-" + BV + " ? " +
           N(qimtra::BreakdownSlope_A_per_V) + "*(" + V + "+" + BV + ") : -" + avalanche + "))";
}

std::string BuiltInExpression(const SpiceDevice& d, const JunctionData& j);

std::string CapacitanceExpression(const SpiceDevice& d, const JunctionData& j, const std::string& V)
{
    const std::string builtIn = BuiltInExpression(d, j);
    const std::string diffusion = N(static_cast<double>(ChargeQ32) / 2.0 * j.chargeFactor) + "/" + ThermalVoltage() +
                                  "*" + Exponential(V, j.nCap);
    const std::string depletion = "(" + V + "<0 ? (" + builtIn + ">0 ? " + N(j.Cj0_F) + "/pwr(1-" + V + "/" +
                                  builtIn + "," + N(j.m) + ") : 0) : 0)";
    return diffusion + "+" + N(j.Cx_F) + "+" + depletion;
}

// Ut ln(NxNy / Ni(TK)^2) with Ni(TK) = NiC TK^1.5 e^(-Eg q / (2 k TK)).
std::string BuiltInExpression(const SpiceDevice& d, const JunctionData& j)
{
    const std::string TK = TemperatureKelvinText();
    const std::string Ni = "(" + N(d.Be().NiConstant) + "*pwr(" + TK + ",1.5)*exp(-" + N(d.Be().Eg_eV) + "*" +
                           N(static_cast<double>(ChargeQ32)) + "/(2*" + N(static_cast<double>(BoltzmannK)) + "*" +
                           TK + ")))";
    return "(" + ThermalVoltage() + "*ln(" + N(j.dopingProduct) + "/(" + Ni + "*" + Ni + ")))";
}

std::string Resistor(const std::string& label, const std::string& a, const std::string& b, double R)
{
    return R == 0.0 ? "" : label + " " + a + " " + b + " " + N(R) + "\n";
}

}  // namespace

std::string WriteSubcircuit(const SpiceDevice& d, const std::string& name)
{
    Nodes n;
    n.ci = d.Resistance_Ohm(Element::CollectorResistance) == 0.0 ? n.c : "ci";
    n.bi = d.Resistance_Ohm(Element::BaseResistance) == 0.0 ? n.b : "bi";
    n.ei = d.Resistance_Ohm(Element::EmitterResistance) == 0.0 ? n.e : "ei";
    // Forward voltages and the sense of each source: pin 0 on the P side of
    // a junction, the core from collector to emitter in an NPN and from
    // emitter to collector in a PNP.
    const std::string& pBe = d.Npn() ? n.bi : n.ei;
    const std::string& nBe = d.Npn() ? n.ei : n.bi;
    const std::string& pBc = d.Npn() ? n.bi : n.ci;
    const std::string& nBc = d.Npn() ? n.ci : n.bi;
    const std::string Vbe = Forward(pBe, nBe), Vbc = Forward(pBc, nBc);
    const std::string& core0 = d.Npn() ? n.ci : n.ei;
    const std::string& core1 = d.Npn() ? n.ei : n.ci;

    const std::string IS = "(" + N(d.Core().IS_A) + "*" + TransportFactorText(d) + ")";
    const std::string eF = Exponential(Vbe, d.Core().n), eR = Exponential(Vbc, d.Core().n);
    const std::string q1 = "((" + Vbc + "/" + N(d.Core().VEarlyBc_V) + "+" + Vbe + "/" + N(d.Core().VEarlyBe_V) + "+1)/2)";
    const std::string q2 = "(" + IS + "*" + eF + "/" + N(d.Core().IKneeBe_A) + "+" + IS + "*" + eR + "/" +
                           N(d.Core().IKneeBc_A) + ")";
    const std::string core = IS + "/(" + q1 + "+sqrt(" + q1 + "*" + q1 + "+" + q2 + "))*(" + eF + "-" + eR + ")";

    std::string s = ".subckt " + name + " c b e\n";
    s += "* Ut = k TK / q with k = 1.38e-23 J/K and q = 1.6e-19 C; TK = the simulator's temperature + 273.15\n";
    s += "* series resistances\n";
    s += Resistor("Rc", n.c, n.ci, d.Resistance_Ohm(Element::CollectorResistance));
    s += Resistor("Re", n.ei, n.e, d.Resistance_Ohm(Element::EmitterResistance));
    s += Resistor("Rb", n.b, n.bi, d.Resistance_Ohm(Element::BaseResistance));
    s += "* transport core: IS/qb (eF - eR), qb = q1 + sqrt(q1^2 + q2), q1 = (Vbc/UA + Vbe/UB + 1)/2\n";
    s += "Bcore " + core0 + " " + core1 + " I=" + core + "\n";
    s += "* base-emitter junction: IS/BF (e^(Vbe/nUt) - 1) + ISE e^(Vbe/NE Ut)\n";
    s += "Bjbe " + pBe + " " + nBe + " I=" + JunctionExpression(d, d.Be(), Vbe, Vbe) + "\n";
    s += "* base-collector junction: IS/BR (e^(Vbc/nUt) - 1) + ISC e^(Vbc/NC Ut), avalanche multiplication\n"
         "* M = 1/(1 - |Vbc/BV|^NBV) of IS (e^(Vbe/nUt) - 1) + IS (BR+1)/BR below 0 V, 1000 A/V below -BV\n";
    s += "Bjbc " + pBc + " " + nBc + " I=" + JunctionExpression(d, d.Bc(), Vbc, Vbe) + "\n";
    s += "* junction capacitances: diffusion (q/2)(Q/Ut) e^(V/nUt), constant, depletion Cj0/(1 - V/Vbi)^M in reverse "
         "bias,\n* Vbi = Ut ln(NxNy/Ni^2), Ni = NiC TK^1.5 e^(-Eg q/(2 k TK))\n";
    s += "Cbe " + pBe + " " + nBe + " C='" + CapacitanceExpression(d, d.Be(), Vbe) + "'\n";
    s += "Cbc " + pBc + " " + nBc + " C='" + CapacitanceExpression(d, d.Bc(), Vbc) + "'\n";
    s += ".ends " + name + "\n";
    return s;
}

}  // namespace qimspice
