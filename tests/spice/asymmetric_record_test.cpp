// The export of a stored record whose two junctions differ in every value
// they carry (leakage current and coefficient, capacitances, lifetimes,
// doping, knee currents), so that each junction-specific value of the card and
// of the subcircuit is checked against its own junction's fields: qimhost
// spice run on a database holding the record, its output read as text, the
// subcircuit's charges, whose derivatives are the capacitances, evaluated by ngspice.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "model/Derivation.h"
#include "tests/spice/Programs.h"
#include "tests/support/FileText.h"
#include "tests/support/RunProgram.h"

namespace spicetest {
namespace {

using hosttest::Contains;

// The record as the database holds it: the sample 2N2222A's construction with
// each pair of junction values pulled apart.
std::vector<double> AsymmetricFields(bool npn)
{
    std::vector<double> f = {1,        0.00168268, 3.16149e+23, 1.01624e-06, 9.39572e-07, 0.000234216, 1.40059e-05,
                             5e-07,    4.33176e+24, 4.78773e+21, 1.00434e-06, 1e-06,       1e-12,       5e-13,
                             1.9501e-11, 1.45178e-11, 1.28916e-05, 1e-05,   0.299797,    0.107299,    2.65628,
                             101.688,  6.00732,    150,         250,         2,           104.652,     29.266,
                             0.4,      1.90629e-07, 1,          0.6,         75,          40,          6,
                             0.5,      4.7e+21,    1.12,        2,           1.38881e-14, 1e-14,       0.334382,
                             0.104577};
    f[0] = npn ? 1 : 2;
    f[10] = 8e-7;      // TauE
    f[11] = 3e-6;      // TauC
    f[12] = 1.5e-12;   // CEx
    f[13] = 4e-13;     // CCx
    f[14] = 2.4e-11;   // CjE0
    f[15] = 9e-12;     // CjC0
    f[18] = 0.35;      // RC
    f[19] = 0.12;      // RE
    f[20] = 0.25;      // RB, small: ngspice sees the capacitances through it
    f[25] = 2.2;       // NCL, the base-collector leakage's emission coefficient
    f[38] = 1.8;       // NEL, the base-emitter leakage's
    f[39] = 2.5e-14;   // ISE
    f[40] = 6e-15;     // ISC
    f[41] = 0.4;       // IKF
    f[42] = 0.06;      // IKR
    return f;
}

std::string Shortest(double v)
{
    char text[40];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// A database of the NPN (record 1) and the PNP (record 2) of those fields.
std::string AsymmetricDatabase()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<database version=\"1\">\n";
    for (bool npn : {true, false}) {
        xml += std::string("  <record>\n    <name>") + (npn ? "ASYMN" : "ASYMP") + "</name>\n    <text>two unlike junctions</text>\n    <numbers>\n";
        const std::vector<double> f = AsymmetricFields(npn);
        for (size_t k = 0; k < f.size(); ++k)
            xml += "      " + std::to_string(k) + ": " + Shortest(f[k]) + "\n";
        xml += "    </numbers>\n  </record>\n";
    }
    const std::string folder = ScratchFolder("asymmetric");
    WriteFile(folder + "/DBTrans.xml", xml + "</database>\n");
    return folder;
}

const std::string& Database()
{
    static const std::string folder = AsymmetricDatabase();
    return folder;
}

// The model's constants and what the record's fields give at 300 K.
constexpr double kK = 1.38e-23, kQ = 1.6e-19;
constexpr double kUt300 = kK * 300 / kQ;

struct Junctions {
    double ni2;                  // ni^2 at 300 K
    double vjBe, vjBc;           // built-in voltages of NB NE and NB NC
    double chargeBe, chargeBc;   // stored-charge factors QE, QC
};

Junctions Worked(const std::vector<double>& f)
{
    Junctions j{};
    const double ni = f[36] * std::pow(300.0, 1.5) * std::exp(-f[37] * kQ / (2 * kK * 300));
    j.ni2 = ni * ni;
    j.vjBe = kUt300 * std::log(f[2] * f[8] / j.ni2);
    j.vjBc = kUt300 * std::log(f[2] * f[9] / j.ni2);
    const double D = f[0] == 1 ? f[5] : f[1];  // the minority carriers' diffusion constant in emitter and collector
    j.chargeBe = f[29] * std::sqrt(f[10] * D) * j.ni2 / f[8];
    j.chargeBc = f[29] * std::sqrt(f[11] * D) * j.ni2 / f[9];
    return j;
}

std::map<std::string, double> CardParameters(const std::string& card)
{
    std::map<std::string, double> p;
    const std::regex pair(R"(([A-Z]+)=([-+0-9.eE]+))");
    const size_t open = card.find(".model ");
    EXPECT_NE(open, std::string::npos) << card;
    const std::string body = open == std::string::npos ? "" : card.substr(open);
    for (auto it = std::sregex_iterator(body.begin(), body.end(), pair); it != std::sregex_iterator(); ++it)
        p[(*it)[1]] = std::stod((*it)[2]);
    return p;
}

// The Gummel-Poon card.
TEST(AsymmetricRecord, EachJunctionsCardParametersComeFromItsOwnFields)
{
    for (bool npn : {true, false}) {
        SCOPED_TRACE(npn ? "NPN" : "PNP");
        const Outcome run = RunQimhostOn(Database(), {"spice", npn ? "1" : "2", "--model", "gp"});
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_TRUE(Contains(run.out, npn ? ".model ASYMN NPN (" : ".model ASYMP PNP (")) << run.out;
        const std::map<std::string, double> p = CardParameters(run.out);
        const std::vector<double> f = AsymmetricFields(npn);
        const auto derived = qimtra::DeriveFromRecord(f.data());
        ASSERT_TRUE(derived);
        const Junctions j = Worked(f);
        // The model's k/q against the exact one the simulators use.
        const double r = (kK / kQ) / (1.380649e-23 / 1.602176634e-19);
        struct Row {
            const char* name;
            double expected;
            double tolerance;  // relative
        };
        const Row rows[] = {
            {"IS", derived->IS0, 1e-12},
            {"BF", derived->BetaF, 1e-12},
            {"BR", derived->BetaR, 1e-12},
            {"NF", f[30] * r, 1e-7},
            {"NR", f[30] * r, 1e-7},
            {"IKF", f[41], 0},
            {"IKR", f[42], 0},
            {"ISE", f[39], 0},
            {"NE", f[38] * r, 1e-7},
            {"ISC", f[40], 0},
            {"NC", f[25] * r, 1e-7},
            {"RB", f[20], 0},
            {"RC", f[18], 0},
            {"RE", f[19], 0},
            {"CJE", f[14], 0},
            {"VJE", j.vjBe, 1e-6},
            {"MJE", f[28], 0},
            {"CJC", f[15], 0},
            {"VJC", j.vjBc, 1e-6},
            {"MJC", f[28], 0},
            // The reverse transit time: the base-collector diffusion capacitance
            // (q/2)(QC/Ut) e^(V/nUt) as the time times the diode's conductance
            // IS/(nUt) e^(V/nUt). (TF is matched to the model's fT instead.)
            {"TR", kQ * j.chargeBc * f[30] / (2 * derived->IS0), 1e-6},
            {"EG", f[37] / r, 1e-7},
        };
        for (const Row& row : rows) {
            ASSERT_EQ(p.count(row.name), 1u) << row.name << " is not on the card:\n" << run.out;
            EXPECT_NEAR(p.at(row.name), row.expected, row.tolerance * std::fabs(row.expected)) << row.name;
        }
        // The pairs are apart by far more than the tolerances above.
        ASSERT_EQ(p.count("TF"), 1u) << run.out;
        EXPECT_GT(p.at("TF"), 0.0);
        EXPECT_GT(p.at("TR") / p.at("TF"), 10.0);
        EXPECT_GT(std::fabs(p.at("NC") / p.at("NE") - 1), 0.1);
    }
}

// The line of the subcircuit that starts with `element` and a blank.
std::string LineOf(const std::string& text, const std::string& element)
{
    for (const std::string& line : qimtest::TextLines(text))
        if (line.rfind(element + " ", 0) == 0)
            return line;
    ADD_FAILURE() << "no " << element << " in\n" << text;
    return {};
}

// The number a charge line's Q expression starts with: its diffusion part's (q/2) Q n.
double DiffusionFactor(const std::string& line)
{
    const size_t start = line.find("Q='");
    if (start == std::string::npos)
        return 0.0;
    double v = 0.0;
    std::from_chars(line.data() + start + 3, line.data() + line.size(), v);
    return v;
}

// The parameters of the subcircuit's diode model `name`.
std::map<std::string, double> DiodeModel(const std::string& text, const std::string& name)
{
    std::map<std::string, double> p;
    const std::string line = LineOf(text, ".model " + name);
    const std::regex pair(R"(([A-Z]+)=([-+0-9.eE]+))");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), pair); it != std::sregex_iterator(); ++it)
        p[(*it)[1]] = std::stod((*it)[2]);
    return p;
}

TEST(AsymmetricRecord, EachJunctionOfTheSubcircuitCarriesItsOwnValues)
{
    for (bool npn : {true, false}) {
        SCOPED_TRACE(npn ? "NPN" : "PNP");
        const Outcome run = RunQimhostOn(Database(), {"spice", npn ? "1" : "2", "--subckt"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<double> f = AsymmetricFields(npn);
        const auto derived = qimtra::DeriveFromRecord(f.data());
        ASSERT_TRUE(derived);
        const Junctions j = Worked(f);
        const double r = (kK / kQ) / (1.380649e-23 / 1.602176634e-19);
        // Each junction's diode IS/gain and its leakage diode ISl with nl.
        const auto be = DiodeModel(run.out, "dbe"), bc = DiodeModel(run.out, "dbc");
        const auto leakBe = DiodeModel(run.out, "dlbe"), leakBc = DiodeModel(run.out, "dlbc");
        ASSERT_TRUE(be.count("IS") && bc.count("IS") && leakBe.count("N") && leakBc.count("N")) << run.out;
        EXPECT_NEAR(be.at("IS"), derived->IS0 / derived->BetaF, 1e-12 * derived->IS0 / derived->BetaF);
        EXPECT_NEAR(bc.at("IS"), derived->IS0 / derived->BetaR, 1e-12 * derived->IS0 / derived->BetaR);
        EXPECT_EQ(leakBe.at("IS"), f[39]);
        EXPECT_NEAR(leakBe.at("N"), f[38] * r, 1e-7 * f[38]);
        EXPECT_EQ(leakBc.at("IS"), f[40]);
        EXPECT_NEAR(leakBc.at("N"), f[25] * r, 1e-7 * f[25]);
        // The leakage sources beside them, each with its own voltage and coefficient.
        const std::string vBe = npn ? "V(bi,ei)" : "V(ei,bi)", vBc = npn ? "V(bi,ci)" : "V(ci,bi)";
        const std::string lbe = LineOf(run.out, "Blbe"), lbc = LineOf(run.out, "Blbc");
        EXPECT_TRUE(Contains(lbe, "(" + Shortest(f[39]) + "*pwr(")) << lbe;
        EXPECT_TRUE(Contains(lbe, "exp(" + vBe + "/(" + Shortest(f[38]) + "*(")) << lbe;
        EXPECT_TRUE(Contains(lbc, "(" + Shortest(f[40]) + "*pwr(")) << lbc;
        EXPECT_TRUE(Contains(lbc, "exp(" + vBc + "/(" + Shortest(f[25]) + "*(")) << lbc;
        // The breakdown is the base-collector junction's alone.
        EXPECT_TRUE(Contains(LineOf(run.out, "Bav"), Shortest(f[21])));
        EXPECT_FALSE(Contains(lbe, Shortest(f[21]))) << lbe;
        // Each junction's charge: diffusion (q/2) Q n, constant part, zero-bias
        // depletion over 1 - M, doping product.
        const std::string cbe = LineOf(run.out, "Cbe"), cbc = LineOf(run.out, "Cbc");
        EXPECT_NEAR(DiffusionFactor(cbe), kQ / 2 * j.chargeBe * f[30], 1e-6 * kQ / 2 * j.chargeBe) << cbe;
        EXPECT_NEAR(DiffusionFactor(cbc), kQ / 2 * j.chargeBc * f[30], 1e-6 * kQ / 2 * j.chargeBc) << cbc;
        EXPECT_TRUE(Contains(cbe, "+" + Shortest(f[12]) + "*" + vBe + "+(")) << cbe;
        EXPECT_TRUE(Contains(cbc, "+" + Shortest(f[13]) + "*" + vBc + "+(")) << cbc;
        EXPECT_TRUE(Contains(cbe, "? " + Shortest(f[14] / (1 - f[28])) + "*(")) << cbe;
        EXPECT_TRUE(Contains(cbc, "? " + Shortest(f[15] / (1 - f[28])) + "*(")) << cbc;
        EXPECT_TRUE(Contains(cbe, "ln(" + Shortest(f[2] * f[8]) + "/")) << cbe;
        EXPECT_TRUE(Contains(cbc, "ln(" + Shortest(f[2] * f[9]) + "/")) << cbc;
        // The series resistances on their own pins.
        EXPECT_EQ(LineOf(run.out, "Rc"), "Rc c ci " + Shortest(f[18]));
        EXPECT_EQ(LineOf(run.out, "Re"), "Re ei e " + Shortest(f[19]));
        EXPECT_EQ(LineOf(run.out, "Rb"), "Rb b bi " + Shortest(f[20]));
    }
}

std::string Num(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The capacitance of the NPN subcircuit between base and collector (`collector`
// true, the emitter tied to the base) or base and emitter (the collector tied
// to it) at the junction voltage V, as ngspice's small-signal analysis at 300 K
// finds it: the imaginary part of the current at 1 MHz over 2 pi f.
double SimulatedCapacitance(const std::string& subcircuit, bool collector, double V)
{
    const std::string folder = ScratchFolder("capacitance");
    std::string s = "capacitance\n" + subcircuit + "\n";
    // The source on the junction's n side, the base on ground: the junction
    // voltage is minus the source's.
    s += collector ? "Vx x 0 DC " + Num(-V) + " AC 1\nXq x 0 0 ASYMN\n" : "Vx x 0 DC " + Num(-V) + " AC 1\nXq 0 0 x ASYMN\n";
    s += ".temp 26.85\n.control\nset numdgt=12\nac lin 1 1e6 1e6\nlet c = imag(i(Vx))/(2*pi*1e6)\nprint c\n.endc\n.end\n";
    WriteFile(folder + "/ac.cir", s);
    const qimtest::ProgramRun run = qimtest::RunProgram("ngspice", {"-b", folder + "/ac.cir"});
    std::smatch m;
    if (!std::regex_search(run.out, m, std::regex(R"(\bc = ([-+0-9.eE]+))"))) {
        ADD_FAILURE() << "no capacitance from ngspice:\n" << run.out << run.err;
        return 0.0;
    }
    return std::fabs(std::stod(m[1]));
}

TEST(AsymmetricRecord, NgspiceFindsEachJunctionsCapacitanceInTheSubcircuit)
{
    ASSERT_TRUE(HaveNgspice()) << "ngspice is not installed; the README's test command installs it";
    const Outcome run = RunQimhostOn(Database(), {"spice", "1", "--subckt"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<double> f = AsymmetricFields(true);
    const Junctions j = Worked(f);
    // C(V) = (q/2)(Q/Ut) e^(V/nUt) + Cx + Cj0/(1 - V/Vbi)^M, the last in reverse bias only.
    const auto expected = [&](bool collector, double V) {
        const double Q = collector ? j.chargeBc : j.chargeBe, Cx = collector ? f[13] : f[12];
        const double Cj0 = collector ? f[15] : f[14], Vbi = collector ? j.vjBc : j.vjBe;
        const double diffusion = kQ / 2 * Q / kUt300 * std::exp(V / (f[30] * kUt300));
        return diffusion + Cx + (V < 0 ? Cj0 / std::pow(1 - V / Vbi, f[28]) : 0.0);
    };
    // Reverse, where the depletion part rules, and forward, where the
    // diffusion part is a good share of the whole.
    const struct {
        bool collector;
        double V;
    } points[] = {{true, -5.0}, {true, -0.5}, {true, 0.45}, {false, -5.0}, {false, -0.5}, {false, 0.55}};
    for (const auto& p : points) {
        const double c = SimulatedCapacitance(run.out, p.collector, p.V);
        EXPECT_NEAR(c, expected(p.collector, p.V), 1e-3 * expected(p.collector, p.V))
            << (p.collector ? "base-collector" : "base-emitter") << " at " << p.V << " V";
    }
}

}  // namespace
}  // namespace spicetest
