// Each card's TF against the model's fT: ngspice's small-signal current gain
// of the card at the header's operating point falls as fT / f well above the
// beta corner, and that fT must be the model's, which the header states.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>

#include "tests/spice/BenchComparison.h"
#include "tests/spice/Programs.h"
#include "tests/support/RunProgram.h"

namespace spicetest {
namespace {

// RE, RB and the collector-base capacitance's feedback make the card's gain
// differ a little from gm / (2 pi f (Cbe + Cbc)).
constexpr double kMostFtDeviation = 0.1;

std::string Num(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

TEST(NgspiceTransit, EachCardsFtIsTheModelsAtItsHeadersPoint)
{
    ASSERT_TRUE(HaveNgspice());
    const std::vector<std::string> names = StoredNames();
    const std::regex point(R"(fT = (\S+) Hz at the fit's middle point \(Ib = (\S+) A, Vce = (\S+) V)");
    for (size_t r = 1; r <= names.size(); ++r)
        for (const char* kind : {"vbic", "gp"}) {
            SCOPED_TRACE(names[r - 1] + " " + kind);
            const Outcome exported = RunQimhost({"spice", std::to_string(r), "--model", kind});
            ASSERT_EQ(exported.status, 0) << exported.err;
            std::smatch m;
            ASSERT_TRUE(std::regex_search(exported.out, m, point)) << exported.out;
            const double fT = std::stod(m[1]), Ib = std::stod(m[2]), Vce = std::stod(m[3]);
            const bool npn = exported.out.find(" NPN (") != std::string::npos;
            const double s = npn ? 1.0 : -1.0;
            // The bench's circuit at the point: 1 ohm to the source, Ib into the base, with an AC
            // current beside it; the collector current through the source, at fT / 5.
            const std::string folder = ScratchFolder("transit");
            std::string netlist = "fT of " + names[r - 1] + "\n" + exported.out + "\n";
            netlist += "Vce s 0 " + Num(s * Vce) + "\nRs s c 1\nIb 0 b dc " + Num(s * Ib) + " ac 1\n";
            netlist += "Q1 c b 0 " + names[r - 1] + "\n.temp 25\n.control\nset wr_singlescale\nset numdgt=15\n";
            netlist += "ac lin 1 " + Num(fT / 5) + " " + Num(fT / 5) + "\nwrdata " + folder + "/gain.txt mag(i(Vce))\n.endc\n.end\n";
            WriteFile(folder + "/transit.cir", netlist);
            const Outcome run = qimtest::RunProgram("ngspice", {"-b", folder + "/transit.cir"});
            std::istringstream in(ReadFile(folder + "/gain.txt"));
            double f = 0, gain = 0;
            ASSERT_TRUE(in >> f >> gain) << run.out << run.err;
            const double cardFt = f * gain;
            std::printf("fT %-9s %-4s: model %.4g Hz, card in ngspice %.4g Hz (%+.1f %%)\n", names[r - 1].c_str(), kind, fT,
                        cardFt, 100 * (cardFt / fT - 1));
            EXPECT_NEAR(cardFt / fT, 1.0, kMostFtDeviation) << exported.out;
        }
}

}  // namespace
}  // namespace spicetest
