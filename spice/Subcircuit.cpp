#include "spice/Subcircuit.h"

#include "model/DeviceEquations.h"
#include "spice/GummelPoonCard.h"
#include "spice/SpiceText.h"
#include "spice/TemperatureLaw.h"

namespace qimspice {

namespace {

using qimtra::BoltzmannK;
using qimtra::ChargeQ32;

std::string N(double v) { return Number(v); }

// The sensing diode's saturation current is this many times the transport
// current's, so that the simulator's gmin across it is a part in 1e12 of
// what the core reads from it.
constexpr double kSenseScale = 1e6;

// The conductance the simulator puts across each diode (ngspice's default
// gmin). The base-collector junction's constant source takes back that of its
// two diodes, so that its reverse current up to BV is the model's; the
// base-emitter junction keeps one, as a native transistor does, so that an open
// emitter has a path at DC.
constexpr double kDiodeGmin_S = 1e-12;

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

// e^(x/n) with x = V/Ut bounded above by 700, as the equations write it.
std::string Exponential(const std::string& V, double n)
{
    return "exp(min(" + V + "/" + ThermalVoltage() + ",700)/" + N(n) + ")";
}

// A diode whose current is IS F^(1/nLaw) (e^(V/(n Ut)) - 1) at the model's Ut
// and temperature law F: the simulator's diode takes the exact k/q, so its
// emission coefficient carries the ratio r of the two, and EG and XTI are
// those for which its saturation-current law is the model's.
std::string DiodeModel(const std::string& label, double IS, double n, double nLaw, double Eg_eV)
{
    const double r = ThermalVoltageRatio();
    const double Nd = n * r;
    // The simulator's IS(T) = IS e^((T/TNOM - 1) EG/(N Vt)) (T/TNOM)^(XTI/N).
    return ".model " + label + " D (IS=" + N(IS) + " N=" + N(Nd) + " EG=" + N(Nd * Eg_eV / (r * nLaw)) +
           " XTI=" + N(3.0 * Nd / nLaw) + " TNOM=" + N(NominalTemperature_degC) + ")\n";
}

// What the simulator's diode lacks of IS (e^(V/nUt) - 1): below -3 n Ut it
// writes its current as -IS (1 + (3 n Ut/(e V))^3), so the difference
// IS (e^(V/nUt) + (3 n Ut/(e V))^3) is added there.
std::string ReverseCorrection(const std::string& IS, double n, const std::string& V)
{
    const std::string nUt = "(" + N(n) + "*" + ThermalVoltage() + ")";
    const std::string arg = "(3*" + nUt + "/(2.718281828459045*" + V + "))";
    return "(" + V + "<-3*" + nUt + " ? " + IS + "*(exp(" + V + "/" + nUt + ")+" + arg + "*" + arg + "*" + arg + ") : 0)";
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

// The junction's charge, whose derivative is the model's capacitance: the
// diffusion charge (q/2) Q F n e^(V/nUt), the constant Cx V, and in reverse bias
// the depletion charge Cj0 Vbi/(1 - M) (1 - (1 - V/Vbi)^(1 - M)).
std::string ChargeExpression(const SpiceDevice& d, const JunctionData& j, const std::string& V)
{
    const std::string builtIn = BuiltInExpression(d, j);
    // The stored charge follows the transport current's law F, as the capacitance line's does.
    const std::string diffusion = N(static_cast<double>(ChargeQ32) / 2.0 * j.chargeFactor * j.nCap) + "*" +
                                  SaturationLawText(j.Eg_eV) + "*" + Exponential(V, j.nCap);
    const std::string depletionCharge =
        j.m == 1.0 ? "-" + N(j.Cj0_F) + "*" + builtIn + "*ln(1-" + V + "/" + builtIn + ")"
                   : N(j.Cj0_F / (1.0 - j.m)) + "*" + builtIn + "*(1-pwr(1-" + V + "/" + builtIn + "," + N(1.0 - j.m) + "))";
    const std::string depletion = "(" + V + "<0 ? (" + builtIn + ">0 ? " + depletionCharge + " : 0) : 0)";
    return diffusion + "+" + N(j.Cx_F) + "*" + V + "+" + depletion;
}

// Beside a junction's two diodes: the leakage term's constant (the model's
// leakage has no -1), their currents below -3 n Ut, less gminsTakenBack of
// their gmin.
std::string Corrections(const SpiceDevice& d, const JunctionData& j, const std::string& IS, const std::string& V,
                        int gminsTakenBack)
{
    const std::string ISleak = "(" + N(j.ISleak_A) + "*" + LeakFactorText(d, j) + ")";
    return ISleak + "+" + ReverseCorrection("(" + IS + "/" + N(j.gain) + ")", j.n, V) + "+" +
           ReverseCorrection(ISleak, j.nLeak, V) + "-" + N(gminsTakenBack * kDiodeGmin_S) + "*" + V;
}

std::string Resistor(const std::string& label, const std::string& a, const std::string& b, double R)
{
    // A zero resistance writes no element. The caller must then have joined the two nodes by the
    // same test against 0, or the inner node would be cut off from its pin.
    return R == 0.0 ? "" : label + " " + a + " " + b + " " + N(R) + "\n";
}

}  // namespace

std::string WriteSubcircuit(const SpiceDevice& d, const std::string& name)
{
    Nodes n;
    n.ci = d.Resistance_Ohm(Element::CollectorResistance) == 0.0 ? n.c : "ci";
    n.bi = d.Resistance_Ohm(Element::BaseResistance) == 0.0 ? n.b : "bi";
    n.ei = d.Resistance_Ohm(Element::EmitterResistance) == 0.0 ? n.e : "ei";
    // Forward voltages and the sense of each element: pin 0 on the P side of
    // a junction, the core from collector to emitter in an NPN and from
    // emitter to collector in a PNP.
    const std::string& pBe = d.Npn() ? n.bi : n.ei;
    const std::string& nBe = d.Npn() ? n.ei : n.bi;
    const std::string& pBc = d.Npn() ? n.bi : n.ci;
    const std::string& nBc = d.Npn() ? n.ci : n.bi;
    const std::string Vbe = Forward(pBe, nBe), Vbc = Forward(pBc, nBc);
    const std::string& core0 = d.Npn() ? n.ci : n.ei;
    const std::string& core1 = d.Npn() ? n.ei : n.ci;
    const JunctionData be = d.Be(), bc = d.Bc();
    const qimtra::CoreData c = d.Core();
    const double Eg = be.Eg_eV;

    // IS(T) (e^(V/nUt) - 1) of each junction: in forward bias read from its
    // sensing diode, whose junction limiting keeps Newton's steps on the
    // exponential; in reverse bias, where the exponential is below 1 and needs
    // no limiting, written out. Read through the diode there, the current came
    // as the small difference of the diode's cubic and its correction, and an
    // open emitter, held only by that difference, sent ngspice into gmin
    // stepping.
    const std::string IS = "(" + N(c.IS_A) + "*" + TransportFactorText(d) + ")";
    const auto sensed = [&](const std::string& V, const std::string& sense) {
        return "(" + V + "<0 ? " + IS + "*(" + Exponential(V, c.n) + "-1) : i(" + sense + ")/" + N(kSenseScale) + ")";
    };
    const std::string cF = sensed(Vbe, "Vsbe");
    const std::string cR = sensed(Vbc, "Vsbc");
    const std::string q1 = "((" + Vbc + "/" + N(c.VEarlyBc_V) + "+" + Vbe + "/" + N(c.VEarlyBe_V) + "+1)/2)";
    // IS e^(V/nUt) is never negative; bounded at 0 it stays so while ngspice iterates.
    const std::string q2 = "(max(" + cF + "+" + IS + ",0)/" + N(c.IKneeBe_A) + "+max(" + cR + "+" + IS + ",0)/" +
                           N(c.IKneeBc_A) + ")";
    const std::string core = "(" + cF + "-" + cR + ")/(" + q1 + "+sqrt(" + q1 + "*" + q1 + "+" + q2 + "))";

    std::string s = ".subckt " + name + " c b e\n";
    s += "* Ut = k TK / q with k = 1.38e-23 J/K and q = 1.6e-19 C; TK = the simulator's temperature + 273.15.\n"
         "* The exponentials are the simulator's own diodes (junction limiting, gmin), whose N, EG and XTI give\n"
         "* the model's Ut and temperature law F = (TK/300)^3 e^(Eg q/k (1/300 - 1/TK)); no node floats at DC.\n";
    s += "* series resistances\n";
    s += Resistor("Rc", n.c, n.ci, d.Resistance_Ohm(Element::CollectorResistance));
    s += Resistor("Re", n.ei, n.e, d.Resistance_Ohm(Element::EmitterResistance));
    s += Resistor("Rb", n.b, n.bi, d.Resistance_Ohm(Element::BaseResistance));
    s += "* sensing diodes: i(Vsbe) = " + N(kSenseScale) + " IS F (e^(Vbe/nUt) - 1), i(Vsbc) the same of Vbc\n";
    s += "Esbe sbe 0 " + pBe + " " + nBe + " 1\nVsbe sbe sbe1 0\nDsbe sbe1 0 dsense\n";
    s += "Esbc sbc 0 " + pBc + " " + nBc + " 1\nVsbc sbc sbc1 0\nDsbc sbc1 0 dsense\n";
    s += DiodeModel("dsense", c.IS_A * kSenseScale, c.n, 1.0, Eg);
    s += "* transport core: IS/qb (eF - eR), qb = q1 + sqrt(q1^2 + q2), q1 = (Vbc/UA + Vbe/UB + 1)/2,\n"
         "* q2 = IS eF/IKF + IS eR/IKR\n";
    s += "Bcore " + core0 + " " + core1 + " I=" + core + "\n";
    s += "* base-emitter junction: IS/BF (e^(Vbe/nUt) - 1) + ISE e^(Vbe/NE Ut)\n";
    s += "Dbe " + pBe + " " + nBe + " dbe\n";
    s += DiodeModel("dbe", c.IS_A / be.gain, be.n, 1.0, Eg);
    s += "Dlbe " + pBe + " " + nBe + " dlbe\n";
    s += DiodeModel("dlbe", be.ISleak_A, be.nLeak, be.nLeak, Eg);
    s += "Blbe " + pBe + " " + nBe + " I=" + Corrections(d, be, IS, Vbe, 1) + "\n";
    s += "* base-collector junction: IS/BR (e^(Vbc/nUt) - 1) + ISC e^(Vbc/NC Ut), and the avalanche\n"
         "* multiplication M = 1/(1 - |Vbc/BV|^NBV) of IS (e^(Vbe/nUt) - 1) + IS (BR+1)/BR below 0 V, 1000 A/V below -BV\n";
    s += "Dbc " + pBc + " " + nBc + " dbc\n";
    s += DiodeModel("dbc", c.IS_A / bc.gain, bc.n, 1.0, Eg);
    s += "Dlbc " + pBc + " " + nBc + " dlbc\n";
    s += DiodeModel("dlbc", bc.ISleak_A, bc.nLeak, bc.nLeak, Eg);
    s += "Blbc " + pBc + " " + nBc + " I=" + Corrections(d, bc, IS, Vbc, 2) + "\n";
    if (bc.BV_V != 0.0) {
        const std::string BV = N(bc.BV_V);
        const std::string M = "(1/(1-pwr(abs(" + Vbc + "/" + BV + ")," + N(bc.NBV) + ")))";
        const std::string avalanche = "(" + M + "-1)*(" + cF + "+" + IS + "*" + N((bc.gain + 1.0) / bc.gain) + ")";
        s += "Bav " + pBc + " " + nBc + " I=(" + Vbc + ">=0 ? 0 : (" + Vbc + "<=-" + BV + " ? " +
             N(qimtra::BreakdownSlope_A_per_V) + "*(" + Vbc + "+" + BV + ") : -" + avalanche + "))\n";
    }
    s += "* junction charges, whose derivatives are the model's capacitances: diffusion (q/2) Q F n e^(V/nUt),\n"
         "* constant Cx V, depletion Cj0 Vbi/(1-M) (1 - (1 - V/Vbi)^(1-M)) in reverse bias,\n"
         "* Vbi = Ut ln(NxNy/Ni^2), Ni = NiC TK^1.5 e^(-Eg q/(2 k TK))\n";
    s += "Cbe " + pBe + " " + nBe + " Q='" + ChargeExpression(d, be, Vbe) + "'\n";
    s += "Cbc " + pBc + " " + nBc + " Q='" + ChargeExpression(d, bc, Vbc) + "'\n";
    s += ".ends " + name + "\n";
    return s;
}

}  // namespace qimspice
