// The generator plug-in through its entry points: the lines it enters and its
// calculation entry on every element of the resistor kind.
#include <gtest/gtest.h>

#include <cmath>

#include "contract/SharedArray.h"
#include "contract/PluginExports.h"
#include "platform/Text.h"
#include "tests/support/HostHarness.h"

namespace {

class Kp17Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        kp17 = host.Handle(u"kp17.dll");
        ASSERT_NE(kp17, 0u);
        make = platform::FindEntryAs<MakeCompoFn>(kp17, "MakeCompo");
        init = platform::FindEntryAs<InitParCompoFn>(kp17, "InitParCompo");
        // TCalCompo is already a pointer type, unlike the two function types above, so it is cast
        // here directly.
        calc = reinterpret_cast<TCalCompo>(platform::FindEntry(kp17, "CalCompo"));
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests call
        // these pointers without checking them.
        ASSERT_TRUE(make && init && calc);
        host.ResizeComponents(3);
        host.ResizeLines(8);
    }

    // Makes component n with RNumCompo `number` and enters its lines at `line`, ranks after `rank`.
    bool Enter(uint16_t n, uint16_t number, uint16_t* line, uint16_t* rank)
    {
        // Value texts must be in ADonne before this call. A refusal by MakeCompo ends it before
        // any line is entered. Both counters are updated in place: `line` ends on the last line
        // entered, not on the next free one, so the caller moves it on before the next component.
        AComposant& c = host.components[n];
        c.RComposant = CodeRes;
        c.RNumCompo = number;
        if (!make(nullptr, n, &host.components, &host.table, &host.parameters, nullptr, 9))
            return false;
        return init(nullptr, n, line, &host.components, &host.lines, &host.table, rank, &host.parameters, 9,
                    nullptr);
    }

    qimtest::HostHarness host;
    platform::ModuleHandle kp17 = 0;
    MakeCompoFn* make = nullptr;
    InitParCompoFn* init = nullptr;
    TCalCompo calc = nullptr;
};

struct ExpectedLine {
    uint16_t number;          // RNumCompo of the line
    // Ranks are kept relative, so the same expectation holds wherever the counter started: offset
    // 1 after 20 is rank 21.
    uint16_t rank;            // offset from the counter on entry
    uint16_t link[2];         // linked rank offsets of pins 0 and 1
    uint8_t linkPin[2];
    // The component's own pin that this line pin is brought out to, or -1 for an inner node.
    int16_t hostPin[2];
};

// The links are expected to be of kind CodeRes as well, since at this stage they stay among the
// component's own lines.
void ExpectLine(const RComposant& r, const ExpectedLine& e, uint16_t base, int32_t owner)
{
    EXPECT_EQ(r.RComposant, CodeRes);
    EXPECT_EQ(r.RNumCompo, e.number);
    EXPECT_EQ(r.AffiCompo, owner);
    EXPECT_EQ(r.LienCompo, 0);
    EXPECT_EQ(r.RangCompo, base + e.rank);
    EXPECT_EQ(r.RNbBorn, 2);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(r.RBorne[p].LienType, CodeRes) << "pin " << p;
        EXPECT_EQ(r.RBorne[p].LienRang, base + e.link[p]) << "pin " << p;
        EXPECT_EQ(r.RBorne[p].LienBorne, e.linkPin[p]) << "pin " << p;
        EXPECT_EQ(r.RABorn[p], e.hostPin[p]) << "pin " << p;
    }
}

TEST_F(Kp17Test, GeneratorsTakeTwoLinesAndTwoRanksTheGroundOne)
{
    uint16_t line = 1, rank = 20;
    ASSERT_TRUE(Enter(0, 8, &line, &rank));
    EXPECT_EQ(line, 2);
    EXPECT_EQ(rank, 22);
    // Source: pin 0 on the inner node (series resistance pin 0), pin 1 the - terminal.
    ExpectLine(host.lines[1], {8, 1, {2, 1}, {0, 0}, {-1, 1}}, 20, 0);
    // In series: pin 0 of each line links to pin 0 of the other, ranks 21 and 22, and this shared
    // node has no outside pin.
    ExpectLine(host.lines[2], {2, 2, {1, 2}, {0, 0}, {-1, 0}}, 20, 0);
    EXPECT_EQ(host.lines[1].RDonne[0], 0.0);  // default 0 V
    EXPECT_EQ(host.lines[2].RDonne[0], 1.0);  // default 1 ohm

    line = 3;
    ASSERT_TRUE(Enter(1, 9, &line, &rank));
    EXPECT_EQ(line, 4);
    EXPECT_EQ(rank, 24);
    // In parallel: the resistor's two pins link to each other within rank 23, the source's pins
    // link to those same two, and both lines reach outside pins 0 and 1.
    ExpectLine(host.lines[3], {2, 1, {1, 1}, {1, 0}, {0, 1}}, 22, 1);
    ExpectLine(host.lines[4], {9, 2, {1, 1}, {0, 1}, {0, 1}}, 22, 1);
    EXPECT_EQ(host.lines[3].RDonne[0], 1e8);
    EXPECT_EQ(host.lines[4].RDonne[0], 0.0);

    line = 5;
    ASSERT_TRUE(Enter(2, 0, &line, &rank));
    EXPECT_EQ(line, 5);
    EXPECT_EQ(rank, 25);
    // The line still has two pins, linked to each other, but both belong to the single outside pin
    // 0.
    ExpectLine(host.lines[5], {0, 1, {1, 1}, {1, 0}, {0, 0}}, 24, 2);
    EXPECT_EQ(host.components[2].RNbBorn, 1);
    EXPECT_EQ(host.components[0].RNbBorn, 2);
}

TEST_F(Kp17Test, ValuesComeFromTheValueTexts)
{
    // A decimal comma, and below a leading blank with an exponent, must both be read. The first
    // text goes to the source's line, the second to the series resistance's.
    platform::SetFieldText(host.components[0].ADonne[0], 16, u"2,5");
    platform::SetFieldText(host.components[0].ADonne[1], 16, u" 4.7e3");
    uint16_t line = 0, rank = 0;
    ASSERT_TRUE(Enter(0, 8, &line, &rank));
    EXPECT_EQ(host.lines[0].RDonne[0], 2.5);
    EXPECT_EQ(host.lines[1].RDonne[0], 4700.0);
    for (int k = 1; k < 10; ++k)
        EXPECT_EQ(host.lines[0].RDonne[k], 0.0);
}

TEST_F(Kp17Test, RefusesWhatItCannotEnter)
{
    uint16_t line = 0, rank = 0;
    host.components[0].RNumCompo = 5;
    EXPECT_FALSE(make(nullptr, 0, &host.components, &host.table, &host.parameters, nullptr, 9));
    EXPECT_FALSE(Enter(0, 5, &line, &rank));
    // A bad value text, a line array too short, a rank counter at its end, an index outside A.
    platform::SetFieldText(host.components[1].ADonne[0], 16, u"abc");
    EXPECT_FALSE(Enter(1, 9, &line, &rank));
    line = 7;
    EXPECT_FALSE(Enter(0, 8, &line, &rank));
    line = 0;
    // Two more ranks would be 65535 and 65536, and the second does not fit in 16 bits.
    rank = 65534;
    EXPECT_FALSE(Enter(0, 8, &line, &rank));
    EXPECT_EQ(line, 0);
    EXPECT_EQ(rank, 65534);
    // Calls InitParCompo directly, because Enter would itself index the components with 9.
    EXPECT_FALSE(init(nullptr, 9, &line, &host.components, &host.lines, &host.table, &rank, &host.parameters, 9,
                      nullptr));
    EXPECT_EQ(host.lines[0].RangCompo, 0);  // nothing written
}

// CalCompo on one line of each element at the unknown x.
struct CalCase {
    const char* name;
    uint16_t number;   // RNumCompo of the line
    double value;      // RDonne[0]
    double x;          // Vm[i1]
    double v, i;       // expected branch voltage and current
    int16_t ok;        // code of operations 5 and 6
};

// Kp17Test already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Kp17CalcTest : public Kp17Test, public ::testing::WithParamInterface<CalCase> {};

TEST_P(Kp17CalcTest, EveryOperation)
{
    const CalCase& c = GetParam();
    host.lines[3].RComposant = CodeRes;
    host.lines[3].RNumCompo = c.number;
    host.lines[3].RDonne[0] = c.value;
    TI ai = SharedArray<double>::Create(4);
    TI vi = SharedArray<double>::Create(4);
    TI vm = SharedArray<double>::Create(4);
    vm[2] = c.x;
    auto call = [&](uint16_t op, double* iq, int16_t* ok) {
        return calc(op, &host.components, &host.lines, 9, &host.table, 3, &ai, &vi, iq, &vm, 2, nullptr, nullptr, 0,
                    25, 1e40, false, nullptr, 0, nullptr, ok, &host.parameters, 0);
    };
    double iq = -7;
    // -7 is a marker: operation 1 must leave the code as it is.
    int16_t ok = -7;
    ASSERT_FALSE(call(1, &iq, &ok));
    EXPECT_DOUBLE_EQ(iq, c.v);
    EXPECT_DOUBLE_EQ(ai[2], c.i);
    EXPECT_DOUBLE_EQ(vi[2], c.v);
    EXPECT_EQ(ok, -7);
    ASSERT_FALSE(call(2, &iq, &ok));
    EXPECT_DOUBLE_EQ(iq, c.i);
    ASSERT_FALSE(call(3, &iq, &ok));
    EXPECT_EQ(iq, 0.0);
    // Overwritten so that operation 5 has to write the current again, and below so that operation
    // 6 can be seen not to.
    ai[2] = -1;
    ASSERT_FALSE(call(5, &iq, &ok));
    EXPECT_DOUBLE_EQ(iq, c.v);
    EXPECT_DOUBLE_EQ(ai[2], c.i);
    EXPECT_EQ(ok, c.ok);
    ok = 0;
    ai[2] = -1;
    ASSERT_FALSE(call(6, &iq, &ok));
    EXPECT_DOUBLE_EQ(iq, c.v);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(ai[2], -1);  // the second pass writes no current
    SharedArray<double>::Release(ai);
    SharedArray<double>::Release(vi);
    SharedArray<double>::Release(vm);
}

// The unknown x is a voltage for the resistor and the current source, and a current where the
// element fixes the voltage. At 50 ohms x = 2 V gives 2 / 50 = 0.04 A; at 0 ohms x = 0.125 is the
// current and the voltage is 0.
INSTANTIATE_TEST_SUITE_P(
    Elements, Kp17CalcTest,
    ::testing::Values(CalCase{"resistor", 2, 50.0, 2.0, 2.0, 2.0 / 50.0, 4},
                      CalCase{"short", 2, 0.0, 0.125, 0.0, 0.125, 4},
                      CalCase{"voltageSource", 8, 3.3, -0.02, 3.3, -0.02, 1},
                      CalCase{"currentSource", 9, 1e-5, 0.65, 0.65, 1e-5, 4},
                      CalCase{"ground", 0, 0.0, 0.5, 0.0, 0.5, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// A true result is a refusal. The voltage array is passed as null here, and the valid call on
// branch 1 still succeeds without it.
TEST_F(Kp17Test, CalCompoRefusesBadLinesAndIndexes)
{
    TI ai = SharedArray<double>::Create(2);
    TI vm = SharedArray<double>::Create(2);
    double iq = 0;
    int16_t ok = 0;
    auto call = [&](uint16_t op, int32_t i, int32_t i1) {
        return calc(op, &host.components, &host.lines, 9, &host.table, i, &ai, nullptr, &iq, &vm, i1, nullptr,
                    nullptr, 0, 25, 1e40, false, nullptr, 0, nullptr, &ok, &host.parameters, 0);
    };
    host.lines[0].RNumCompo = 7;  // no such element
    EXPECT_TRUE(call(1, 0, 0));
    host.lines[0].RNumCompo = 2;
    host.lines[0].RDonne[0] = 1.0;
    EXPECT_FALSE(call(1, 0, 1));
    EXPECT_TRUE(call(1, 0, 2));   // branch outside Vm
    EXPECT_TRUE(call(1, 8, 0));   // line outside R
    EXPECT_TRUE(call(5, 0, -1));
    host.lines[0].RDonne[0] = NAN;
    EXPECT_TRUE(call(1, 0, 0));
    EXPECT_FALSE(call(9, 0, 0));  // unknown operations are ignored
    SharedArray<double>::Release(ai);
    SharedArray<double>::Release(vm);
}

}  // namespace
