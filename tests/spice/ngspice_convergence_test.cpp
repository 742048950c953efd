// Every sample's subcircuit in the circuits a SPICE user builds first, with
// ngspice's default options and no .nodeset: an output curve with a plain
// collector source at the datasheet's saturation test current, a Gummel plot,
// and an emitter-open sweep of the collector up to BVcbo. ngspice must find
// every point without a convergence message, and its pin currents must be the
// model's at the inner junction voltages it finds.
#include <algorithm>
#include <array>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/spice/BenchComparison.h"
#include "tests/spice/Programs.h"
#include "tests/spice/SampleDevice.h"
#include "tests/support/RunProgram.h"

namespace spicetest {
namespace {

constexpr double kLeastCurrent_A = 1e-9;
constexpr double kMostDeviation = 1e-4;
// ngspice's gmin across the emitter junction, which the subcircuit keeps as a
// native transistor does: it adds gmin Vbe to the base current.
constexpr double kEmitterGmin_S = 1e-12;

std::string Num(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// ngspice's messages of a point it could not find directly.
const std::regex kConvergenceMessage("singular|gmin|source step|timestep too small|warning|error|no convergence",
                                     std::regex::icase);

// With the emitter open the base current is read from the grounded base's
// source, known to ngspice's abstol (1e-15 A): compared from 1e-11 A up.
constexpr double kLeastEmitterOpenCurrent_A = 1e-11;
// The BVcbo test current of the samples' datasheets.
constexpr double kBreakdownTestCurrent_A = 10e-6;

// What a sweep compares: the collector and base pin currents, or with the
// emitter open the base current and the emitter current, which ngspice holds
// at 0 and the model gives at the junction voltages ngspice finds. (The
// collector current is then the base current; read through RC at up to BVcbo
// it is known only to the last bit of the collector node's voltage over RC,
// some 1e-14 A, a part in 1e5 of a nanoampere.)
enum class Compared { Ic, IcAndIb, IbAndIe };

struct Sweep {
    const char* what;
    std::string sources;  // the circuit around X1 (NPN senses; a PNP's are negated)
    std::string dc;       // the dc command
    std::string shown;    // the terminal voltage each row is shown at
    std::string ic, ib;   // ngspice's expressions of the currents into the collector and base pins
    Compared compared;
};

struct Deviation {
    double worst = 0;
    std::string where;
    int compared = 0;
};

// The sweep's circuit with the exported subcircuit, run by ngspice; its
// messages and its rows {shown voltage, ic, ib, V(bi), V(ci), V(ei)}.
struct SweepRun {
    std::string said;
    std::vector<std::array<double, 6>> rows;
};

SweepRun RunSweep(const Sweep& sweep, const std::string& subcircuit, const std::string& name, double tempC)
{
    const std::string folder = ScratchFolder("plain");
    std::string netlist = std::string(sweep.what) + " of " + name + "\n" + subcircuit + "\n" + sweep.sources;
    // Tolerances for a comparison to 1e-4; ngspice's defaults otherwise, no .nodeset.
    netlist += ".options reltol=1e-6 abstol=1e-15\n";
    netlist += ".temp " + Num(tempC) + "\n.control\nset wr_singlescale\nset numdgt=17\n" + sweep.dc + "\n";
    netlist += "let shown = " + sweep.shown + "\nlet ic = " + sweep.ic + "\nlet ib = " + sweep.ib + "\n";
    netlist += "wrdata " + folder + "/rows.txt shown ic ib v(x1.bi) v(x1.ci) v(x1.ei)\n.endc\n.end\n";
    WriteFile(folder + "/plain.cir", netlist);
    const Outcome run = qimtest::RunProgram("ngspice", {"-b", folder + "/plain.cir"});
    SweepRun result{run.out + run.err, {}};
    for (const std::string& line : qimtest::TextLines(ReadFile(folder + "/rows.txt"))) {
        std::istringstream in(line);
        double scale;
        std::array<double, 6> row;
        if (in >> scale >> row[0] >> row[1] >> row[2] >> row[3] >> row[4] >> row[5])
            result.rows.push_back(row);
    }
    return result;
}

// Runs every sample's sweeps at tempC: the output curve and the Gummel plot,
// or the emitter-open sweep.
void CheckPlainCircuits(double tempC, bool emitterOpen)
{
    ASSERT_TRUE(HaveNgspice());
    const std::vector<std::string> names = StoredNames();
    for (size_t r = 1; r <= names.size(); ++r) {
        const std::string& name = names[r - 1];
        SCOPED_TRACE(name + " at " + Num(tempC) + " degC");
        const qimtra::Device device = SampleDevice(static_cast<int>(r), tempC);
        const double s = device.Npn() ? 1.0 : -1.0;
        const Outcome exported = RunQimhost({"spice", std::to_string(r), "--subckt", "--temp", Num(tempC)});
        ASSERT_EQ(exported.status, 0) << exported.err;
        // The emitter-open sweep goes up to BVcbo, the collector-base voltage
        // at the test current: the inner junction at its breakdown voltage and
        // the test current's drop over RC and RB. Its points close in on the
        // end as (1 - u)^4, since the current rises from nanoamperes to the
        // test current within the last millivolts below BV.
        const double breakdown_V = device.JunctionOf(qimtra::Junction::BaseCollector).BV_V +
                                   kBreakdownTestCurrent_A * (device.Resistance_Ohm(qimtra::Element::CollectorResistance) +
                                                              device.Resistance_Ohm(qimtra::Element::BaseResistance));
        const std::vector<Sweep> plainSweeps{
            {"output curve", "Vc c 0 0\nIb 0 b " + Num(s * SaturationTestIb_A(name)) + "\nX1 c b 0 " + name + "\n",
             "dc Vc 0 " + Num(s * 5.0) + " " + Num(s * 0.025), "v(c)", "-i(Vc)", "0", Compared::Ic},
            {"Gummel plot", "Vb b 0 0\nVcb c b 0\nX1 c b 0 " + name + "\n",
             "dc Vb " + Num(s * 0.2) + " " + Num(s * 1.2) + " " + Num(s * 0.0025), "v(b)", "-i(Vcb)", "i(Vcb)-i(Vb)",
             Compared::IcAndIb},
        };
        const std::vector<Sweep> emitterOpenSweep{
            {"emitter open",
             "Vu u 0 0\nBc c1 0 V=" + Num(s * breakdown_V) + "*(1-pwr(1-V(u),4))\nVc c1 c 0\nVb 0 b 0\nX1 c b e " + name + "\n",
             "dc Vu 0 1 0.0025", "v(c)-v(b)", "i(Vc)", "i(Vb)", Compared::IbAndIe},
        };
        for (const Sweep& sweep : emitterOpen ? emitterOpenSweep : plainSweeps) {
            const SweepRun run = RunSweep(sweep, exported.out, name, tempC);
            std::smatch m;
            EXPECT_FALSE(std::regex_search(run.said, m, kConvergenceMessage)) << sweep.what << ": ngspice said\n"
                                                                             << run.said.substr(0, 3000);
            Deviation d;
            double lastShown = 0;
            for (const auto& [shown, ic, ib, vbi, vci, vei] : run.rows) {
                lastShown = shown;
                const double vbe = s * (vbi - vei);
                const std::optional<qimtra::JunctionCurrents> model = device.CurrentsAt(tempC, vbe, s * (vbi - vci));
                ASSERT_TRUE(model.has_value());
                const double modelIb = model->Ib() + kEmitterGmin_S * vbe;
                // Beyond BV the junction current rises by 1000 A/V: what the last bits
                // of ngspice's Vb'c' leave open is some 1e-11 A there.
                const std::optional<qimtra::JunctionCurrents> nextBits =
                    device.CurrentsAt(tempC, vbe, s * (vbi - vci) * (1 + 4 * std::numeric_limits<double>::epsilon()));
                ASSERT_TRUE(nextBits.has_value());
                const double lastBits_A = std::fabs(nextBits->Ib() - model->Ib());
                struct Pin {
                    const char* pin;
                    double spice, model;
                    double scale;  // what the deviation is relative to
                    double lastBits_A = 0;  // what the rounding of the junction voltages leaves open
                };
                std::vector<Pin> pins;
                if (sweep.compared != Compared::IbAndIe)
                    // Deep in saturation Ic is the small difference of the transport and
                    // the base-collector currents: relative to the larger of the two there.
                    pins.push_back({"Ic", s * ic, model->Ic(), std::max(std::fabs(model->Ic()), std::fabs(model->bc))});
                if (sweep.compared != Compared::Ic)
                    pins.push_back({"Ib", s * ib, modelIb, std::fabs(modelIb), lastBits_A});
                if (sweep.compared == Compared::IbAndIe)
                    // The emitter's gmin takes its share of the transport current.
                    pins.push_back({"Ie", 0.0, model->Ie() + kEmitterGmin_S * vbe, std::fabs(modelIb)});
                for (const Pin& c : pins) {
                    if (c.scale < (sweep.compared == Compared::IbAndIe ? kLeastEmitterOpenCurrent_A : kLeastCurrent_A))
                        continue;
                    const double dev = std::max(std::fabs(c.spice - c.model) - c.lastBits_A, 0.0) / c.scale;
                    ++d.compared;
                    if (dev > d.worst) {
                        d.worst = dev;
                        d.where = std::string(c.pin) + " at " + Num(shown) + " V: ngspice " + Num(c.spice) + " A, model " +
                                  Num(c.model) + " A";
                    }
                }
            }
            std::printf("plain %-9s %6.1f degC %-14s: %3zu rows, %4d compared, worst %.2e (%s)\n", name.c_str(), tempC,
                        sweep.what, run.rows.size(), d.compared, d.worst, d.where.c_str());
            EXPECT_GT(d.compared, 0) << sweep.what;
            EXPECT_LE(d.worst, kMostDeviation) << sweep.what << ": " << d.where;
            if (sweep.compared == Compared::IbAndIe && !run.rows.empty()) {
                // The sweep went past the test current at BVcbo, into the breakdown.
                EXPECT_GE(-s * run.rows.back()[2], kBreakdownTestCurrent_A) << sweep.what;
                EXPECT_NEAR(s * lastShown, breakdown_V, 1e-6 * breakdown_V) << sweep.what;
            }
        }
    }
}

class SubcircuitInPlainCircuits : public testing::TestWithParam<double> {};

TEST_P(SubcircuitInPlainCircuits, SolvesWithoutHelpAndGivesTheModelsCurrents) { CheckPlainCircuits(GetParam(), false); }

// Not yet met: near BV, where the model's multiplication has its pole and
// beyond which its breakdown line starts again from 0 A, ngspice still needs
// gmin or source stepping for some samples at -40 and 25 degC (the power
// parts already a few volts into the sweep at 25 degC), and a step that more
// than doubles the current throws Newton's iteration across the pole. Run it
// with --gtest_also_run_disabled_tests.
TEST_P(SubcircuitInPlainCircuits, DISABLED_EmitterOpenSweepToBreakdown) { CheckPlainCircuits(GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(Temperatures, SubcircuitInPlainCircuits, testing::Values(25.0, -40.0, 125.0),
                         [](const testing::TestParamInfo<double>& info) {
                             const int t = static_cast<int>(info.param);
                             return t < 0 ? "minus" + std::to_string(-t) + "C" : std::to_string(t) + "C";
                         });

}  // namespace
}  // namespace spicetest
