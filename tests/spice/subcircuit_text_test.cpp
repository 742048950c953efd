// The subcircuit's netlist text: pins, nodes and the sense of each source.
#include <gtest/gtest.h>

#include <string>

#include "spice/Subcircuit.h"
#include "tests/host/RunQimhost.h"
#include "tests/spice/SmallSignalDevice.h"

namespace qimspice {
namespace {

using hosttest::Contains;

// An NPN or PNP device with the same resistance R in series with collector, base and emitter; 0
// stands for no resistance.
SpiceDevice Device(bool npn, double R)
{
    SpiceDevice d = SmallSignalNpn(npn);
    SetSeriesResistances(d, R);
    return d;
}

TEST(SubcircuitText, SeriesResistancesOfZeroJoinTheInnerNodesToThePins)
{
    const std::string with = WriteSubcircuit(Device(true, 1.5), "Q");
    EXPECT_TRUE(Contains(with, "\nRc c ci 1.5\n"));
    EXPECT_TRUE(Contains(with, "\nRe ei e 1.5\n"));
    EXPECT_TRUE(Contains(with, "\nRb b bi 1.5\n"));
    EXPECT_TRUE(Contains(with, "\nBcore ci ei I="));
    EXPECT_TRUE(Contains(with, "\nDbc bi ci dbc\n"));

    const std::string without = WriteSubcircuit(Device(true, 0.0), "Q");
    // A line that starts with R is a resistor element, so none of the three may be written at zero
    // ohms.
    EXPECT_FALSE(Contains(without, "\nR"));
    // An inner node can appear as either argument of a V(x,y) or as a node between spaces. The
    // patterns include these neighbours so that the same letters within a longer word do not
    // count.
    for (const char* inner : {"(ci,", ",ci)", "(bi,", ",bi)", "(ei,", ",ei)", " ci ", " bi ", " ei "})
        EXPECT_FALSE(Contains(without, inner)) << inner;
    EXPECT_TRUE(Contains(without, "\nBcore c e I="));
    EXPECT_TRUE(Contains(without, "\nDbe b e dbe\n"));
    EXPECT_TRUE(Contains(without, "\nCbc b c Q='"));
}

TEST(SubcircuitText, APnpRunsEachSourceFromItsPSide)
{
    // The pins keep the order c b e for both polarities; only the two nodes of each element below
    // change places compared with the NPN.
    const std::string s = WriteSubcircuit(Device(false, 0.0), "Q");
    EXPECT_TRUE(Contains(s, ".subckt Q c b e\n"));
    EXPECT_TRUE(Contains(s, "\nBcore e c I="));
    EXPECT_TRUE(Contains(s, "\nDbe e b dbe\n"));
    EXPECT_TRUE(Contains(s, "\nDbc c b dbc\n"));
    EXPECT_TRUE(Contains(s, "\nCbe e b Q='"));
    // The forward voltages are taken from the P side.
    EXPECT_TRUE(Contains(s, "V(e,b)"));
    // One voltage left in the NPN sense would give its term the wrong sign, so the reversed form
    // must not occur anywhere in the text.
    EXPECT_FALSE(Contains(s, "V(b,e)"));
    // Breakdown at -BV with the model's slope, multiplication with its exponent.
    EXPECT_TRUE(Contains(s, "V(c,b)<=-100 ? 1000*(V(c,b)+100)"));
    // The reverse voltage is negative here, hence the abs before the power. At V(c,b) = -50 the
    // term is 0.5 to the 6th, 0.015625, and it reaches 1 at -100.
    EXPECT_TRUE(Contains(s, "pwr(abs(V(c,b)/100),6)"));
    EXPECT_TRUE(Contains(s, "\n.ends Q\n"));
}

TEST(SubcircuitText, ABaseEmitterJunctionHasNoBreakdownTerm)
{
    const std::string s = WriteSubcircuit(Device(true, 1.0), "Q");
    const size_t be = s.find("\nBlbe ");
    // Without this stop a missing element would pass npos to substr, which throws.
    ASSERT_NE(be, std::string::npos) << s;
    // The match begins with the newline before the element, so the search for the line's end
    // starts one character later.
    const std::string line = s.substr(be, s.find('\n', be + 1) - be);
    EXPECT_FALSE(Contains(line, "pwr(abs("));
    EXPECT_FALSE(Contains(line, "1000*"));
    // The multiplication and breakdown stand on the base-collector junction alone.
    EXPECT_TRUE(Contains(s, "\nBav bi ci I="));
    // First and last match at the same place mean a single such line; the check above has ruled
    // out that both are npos.
    EXPECT_EQ(s.find("\nBav "), s.rfind("\nBav "));
}

}  // namespace
}  // namespace qimspice
