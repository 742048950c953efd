// Every sample's subcircuit in the circuits a SPICE user builds first, with
// ngspice's default options and no .nodeset: an output curve with a plain
// collector source at the datasheet's saturation test current, and a Gummel
// plot. ngspice
// must find every point without a convergence message, and its pin currents
// must be the model's at the inner junction voltages it finds.
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>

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

struct Sweep {
    const char* what;
    std::string sources;  // the circuit around X1 (NPN senses; a PNP's are negated)
    std::string dc;       // the dc command
    std::string ic, ib;   // ngspice's expressions of the currents into the collector and base pins
    double least_A;       // smaller currents are not compared
};

struct Deviation {
    double worst = 0;
    std::string where;
    int compared = 0;
};

class SubcircuitInPlainCircuits : public testing::TestWithParam<double> {};

TEST_P(SubcircuitInPlainCircuits, SolvesWithoutHelpAndGivesTheModelsCurrents)
{
    ASSERT_TRUE(HaveNgspice());
    const double tempC = GetParam();
    const std::vector<std::string> names = StoredNames();
    for (size_t r = 1; r <= names.size(); ++r) {
        const std::string& name = names[r - 1];
        SCOPED_TRACE(name + " at " + Num(tempC) + " degC");
        const qimtra::Device device = SampleDevice(static_cast<int>(r), tempC);
        const bool npn = device.Npn();
        const double s = npn ? 1.0 : -1.0;
        const Outcome exported = RunQimhost({"spice", std::to_string(r), "--subckt", "--temp", Num(tempC)});
        ASSERT_EQ(exported.status, 0) << exported.err;
        const std::vector<Sweep> sweeps{
            {"output curve", "Vc c 0 0\nIb 0 b " + Num(s * SaturationTestIb_A(name)) + "\nX1 c b 0 " + name + "\n",
             "dc Vc 0 " + Num(s * 5.0) + " " + Num(s * 0.025), "-i(Vc)", "0", kLeastCurrent_A},
            {"Gummel plot", "Vb b 0 0\nVcb c b 0\nX1 c b 0 " + name + "\n",
             "dc Vb " + Num(s * 0.2) + " " + Num(s * 1.2) + " " + Num(s * 0.0025), "-i(Vcb)", "i(Vcb)-i(Vb)", kLeastCurrent_A},
        };
        for (const Sweep& sweep : sweeps) {
            const std::string folder = ScratchFolder("plain");
            std::string netlist = std::string(sweep.what) + " of " + name + "\n" + exported.out + "\n" + sweep.sources;
            // Tolerances for a comparison to 1e-4; ngspice's defaults otherwise, no .nodeset.
            netlist += ".options reltol=1e-6 abstol=1e-15\n";
            netlist += ".temp " + Num(tempC) + "\n.control\nset wr_singlescale\nset numdgt=15\n" + sweep.dc + "\n";
            netlist += "wrdata " + folder + "/rows.txt " + sweep.ic + " " + sweep.ib + " v(x1.bi) v(x1.ci) v(x1.ei)\n.endc\n.end\n";
            WriteFile(folder + "/plain.cir", netlist);
            const Outcome run = qimtest::RunProgram("ngspice", {"-b", folder + "/plain.cir"});
            std::smatch m;
            const std::string said = run.out + run.err;
            EXPECT_FALSE(std::regex_search(said, m, kConvergenceMessage)) << sweep.what << ": ngspice said\n" << said.substr(0, 3000);
            Deviation d;
            int rows = 0;
            for (const std::string& line : qimtest::TextLines(ReadFile(folder + "/rows.txt"))) {
                std::istringstream in(line);
                double sweepValue, ic, ib, vbi, vci, vei;
                if (!(in >> sweepValue >> ic >> ib >> vbi >> vci >> vei))
                    continue;
                ++rows;
                const std::optional<qimtra::JunctionCurrents> model = device.CurrentsAt(tempC, s * (vbi - vei), s * (vbi - vci));
                ASSERT_TRUE(model.has_value());
                const struct {
                    const char* pin;
                    double spice, model;
                    double scale;  // what the deviation is relative to
                } currents[] = {
                    // Deep in saturation Ic is the small difference of the transport and
                    // the base-collector currents: relative to the larger of the two there.
                    {"Ic", s * ic, model->Ic(), std::max(std::fabs(model->Ic()), std::fabs(model->bc))},
                    {"Ib", s * ib, model->Ib() + kEmitterGmin_S * s * (vbi - vei),
                     std::fabs(model->Ib() + kEmitterGmin_S * s * (vbi - vei))}};
                for (const auto& c : currents) {
                    if (std::string(c.pin) == "Ib" && sweep.ib == "0")
                        continue;
                    if (std::fabs(c.model) < sweep.least_A)
                        continue;
                    const double dev = std::fabs(c.spice - c.model) / c.scale;
                    ++d.compared;
                    if (dev > d.worst) {
                        d.worst = dev;
                        d.where = std::string(c.pin) + " at " + Num(sweepValue) + " V: ngspice " + Num(c.spice) + " A, model " + Num(c.model) + " A";
                    }
                }
            }
            std::printf("plain %-9s %6.1f degC %-18s: %3d rows, worst %.2e (%s)\n", name.c_str(), tempC, sweep.what, rows,
                        d.worst, d.where.c_str());
            EXPECT_GT(d.compared, 0) << sweep.what;
            EXPECT_LE(d.worst, kMostDeviation) << sweep.what << ": " << d.where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Temperatures, SubcircuitInPlainCircuits, testing::Values(25.0, -40.0, 125.0),
                         [](const testing::TestParamInfo<double>& info) {
                             const int t = static_cast<int>(info.param);
                             return t < 0 ? "minus" + std::to_string(-t) + "C" : std::to_string(t) + "C";
                         });

}  // namespace
}  // namespace spicetest
