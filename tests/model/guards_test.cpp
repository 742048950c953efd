// The guards of the device equations, in their order, with their lines; and
// the faults that would otherwise hand a NaN or an infinity to the solver.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "tests/model/ModelFixture.h"


namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Lines8 : modeltest::SampleTransistor {
    Lines8()
    {
        Vm[1] = 5, Vm[3] = -4, Vm[4] = 0.7, Vm[5] = -4;
        MarkHints();
    }
};

struct GuardCase {
    const char* name;
    int line;
    // Runs on a fresh fixture for each operation, so a zeroed parameter never carries over into
    // the next run.
    std::function<void(Lines8&)> setUp;
    std::string expected;
};

// Numbered("Ut=0", 32) gives "0101;QimTra.dll;Ut=0, error = 32", the whole line, which is compared
// for equality and not searched.
std::string Numbered(const char* text, int n)
{
    return std::string("0101;QimTra.dll;") + text + ", error = " + std::to_string(n);
}

}  // namespace

// Order is checked by zeroing several parameters at once: with RDonne[4], [6] and [7] all 0 only
// error 16 may appear, and with [6] and [7] at 0 only 17. The core entries chain the same way:
// Dpt[30] ahead of [42], [27] ahead of [26], [26] ahead of [41]. Swapping two such guards in the
// model changes the line that comes out.
TEST(Guards, EachGuardSendsItsLineAndLeavesIqUnchanged)
{
    const GuardCase cases[] = {
        {"junction n", 4, [](Lines8& c) { c.R[4].RDonne[4] = 0; }, Numbered("RDonne[4]=0", 16)},
        {"junction n first", 4, [](Lines8& c) { c.R[4].RDonne[4] = c.R[4].RDonne[6] = c.R[4].RDonne[7] = 0; },
         Numbered("RDonne[4]=0", 16)},
        {"junction gain", 4, [](Lines8& c) { c.R[4].RDonne[6] = c.R[4].RDonne[7] = 0; },
         Numbered("RDonne[6]=0", 17)},
        {"junction leakage n", 4, [](Lines8& c) { c.R[4].RDonne[7] = 0; }, Numbered("RDonne[7]=0", 18)},
        {"breakdown exponent", 3, [](Lines8& c) { c.R[3].RDonne[3] = 0; }, Numbered("RDonne[3]=0", 19)},
        {"core n first", 1, [](Lines8& c) { c.Dpt(0)[30] = c.Dpt(0)[42] = 0; }, Numbered("Dpt[30]=0", 20)},
        {"core VB", 1, [](Lines8& c) { c.Dpt(0)[27] = c.Dpt(0)[26] = 0; }, Numbered("Dpt[27]=0", 21)},
        {"core VA", 1, [](Lines8& c) { c.Dpt(0)[26] = c.Dpt(0)[41] = 0; }, Numbered("Dpt[26]=0", 22)},
        {"core IKF", 1, [](Lines8& c) { c.Dpt(0)[41] = 0; }, Numbered("Dpt{41]=0", 23)},
        {"core IKR", 1, [](Lines8& c) { c.Dpt(0)[42] = 0; }, Numbered("Dpt[42]=0", 24)},
        {"kind 4", 4, [](Lines8& c) { c.R[4].RDonne[0] = 4; }, Numbered("RDonne[0]<>2", 30)},
        {"kind 0", 1, [](Lines8& c) { c.R[1].RDonne[0] = 0; }, Numbered("RDonne[0]<>2", 30)},
        {"capacitance n", 5, [](Lines8& c) { c.R[5].RDonne[5] = 0; }, Numbered("RDonne[5]=0", 31)},
        {"absolute zero", 5, [](Lines8& c) { c.Par2[0] = -273.15; }, Numbered("Ut=0", 32)},
        {"doping product", 5, [](Lines8& c) { c.R[5].RDonne[8] = 0; }, Numbered("RDonne[8]=0", 33)},
        {"Ni", 5, [](Lines8& c) { c.R[5].RDonne[7] = 0; }, Numbered("Ni=0", 34)},
    };
    for (const GuardCase& k : cases) {
        // The three operations must meet the same guard with the same text, so 16 cases make 48
        // runs.
        for (uint16_t op : {1, 2, 5}) {
            Lines8 c;
            k.setUp(c);
            // 77 and -5 are markers: had they started at 0, a guard that wrote 0 before leaving
            // would go unnoticed.
            double iq = 77.0;
            int16_t ok = -5;
            char16_t ano[64] = u"";
            EXPECT_TRUE(c.Cal(op, k.line, &iq, &ok, ano, 64)) << k.name;
            EXPECT_EQ(iq, 77.0) << k.name;
            EXPECT_EQ(ok, -5) << k.name;
            EXPECT_EQ(c.Ai[k.line], 0.0) << k.name;
            EXPECT_EQ(c.Vi[k.line], 0.0) << k.name;
            // Exactly one line, so a guard that reports and then falls through to the next one
            // fails here. The assertion also keeps Lines()[0] from being read out of an empty
            // list.
            ASSERT_EQ(c.Lines().size(), 1u) << k.name;
            EXPECT_EQ(c.Lines()[0], k.expected) << k.name;
            EXPECT_TRUE(c.window.AllBuffersReturned());
        }
    }
}

// A guard ends the call without taking back what was already stored in TY, so these entries must
// hold their values although Cal returns true.
TEST(Guards, HintsWrittenBeforeAGuardStay)
{
    Lines8 c;
    c.R[5].RDonne[8] = 0;
    double iq = 0;
    EXPECT_TRUE(c.Cal(2, 5, &iq));
    EXPECT_EQ(c.TY[5][1], 0.8);

    Lines8 j;
    j.R[3].RDonne[3] = 0;
    EXPECT_TRUE(j.Cal(2, 3, &iq));
    EXPECT_EQ(j.TY[3][0], -50.0);
    EXPECT_EQ(j.TY[3][1], 0.8);
}

// The zero exponent that gives error 19 at the default -4 V must pass silently at +0.2 V, hence
// the override of Vm[3].
TEST(Guards, BreakdownExponentIsOnlyNeededInReverseBias)
{
    Lines8 c;
    c.R[3].RDonne[3] = 0;
    c.Vm[3] = 0.2;
    double iq = 0;
    EXPECT_FALSE(c.Cal(2, 3, &iq));
    EXPECT_TRUE(c.Lines().empty());
}

struct FaultCase {
    const char* name;
    int line;
    std::function<void(Lines8&)> setUp;
    // Fragments that must all occur in the single reported line, in no particular order.
    std::vector<std::string> mentions;
};

TEST(Faults, NoNaNOrInfinityReachesTheSolver)
{
    const FaultCase cases[] = {
        {"exp overflow with n below 1", 4,
         [](Lines8& c) {
             // 30 V over a thermal voltage of about 0.0259 V is near 1160, and dividing by 0.5
             // doubles it. Even a ratio held at 700 would become 1400, while exp of a double
             // overflows just above 709.
             c.R[4].RDonne[4] = 0.5;
             c.Vm[4] = 30;
         },
         {"CalCompo: Tra3, junction (line 4)", "RDonne[4] = 0.5"}},
        {"leakage exp overflow", 4,
         [](Lines8& c) {
             c.R[4].RDonne[7] = 0.25;
             c.Vm[4] = 30;
         },
         {"junction (line 4)", "leakage", "RDonne[7] = 0.25"}},
        {"base charge reaches 0 past the Early voltage", 1,
         [](Lines8& c) {
             // With q1 = -1 and the root rounding to 1, the sum q1 + sqrt(q1^2 + q2) is exactly 0,
             // and the core current would be divided by it.
             c.Dpt(0)[41] = c.Dpt(0)[42] = 1e3;  // large knee currents: q2 vanishes beside q1^2
             c.Vm[3] = -300;                      // Vbc / Dpt[26] = -3: q1 = -1
             c.Vm[4] = 0;
         },
         {"Tra3, transport core (line 1)", "base charge qb = 0", "Dpt[26] = 100"}},
        {"negative square-root argument", 1,
         [](Lines8& c) {
             // The negative knee current turns the forward part of q2 negative, and at 0.8 V that
             // part is large enough to pull q1^2 + q2 below 0.
             c.Dpt(0)[41] = -1e-9;
             c.Vm[4] = 0.8;
         },
         {"transport core (line 1)", "negative square-root argument", "Dpt[41] = -1e-09"}},
        {"NaN branch voltage", 4, [](Lines8& c) { c.Vm[4] = kNaN; }, {"junction (line 4)", "Vm[4] = nan"}},
        {"infinite junction voltage at the core", 1, [](Lines8& c) { c.Vm[4] = kInf; },
         {"transport core (line 1)", "B-E junction voltage Vm[4] = inf"}},
        {"NaN temperature", 5, [](Lines8& c) { c.Par2[0] = kNaN; }, {"capacitance (line 5)", "Par2[0] = nan"}},
        {"NaN previous voltage", 5, [](Lines8& c) { c.Par[5] = kNaN; }, {"capacitance (line 5)", "Par[5] = nan"}},
        {"NaN neighbour in avalanche", 3, [](Lines8& c) { c.Vm[4] = kNaN; },
         {"junction (line 3)", "B-E junction voltage Vm[4] = nan"}},
        {"multiplication at the breakdown voltage", 3,
         [](Lines8& c) {
             // The value is not 0, so the guard with error 19 lets it through and the fault has to
             // be caught later, on the result.
             c.R[3].RDonne[3] = 1e-300;  // |V / BV|^exponent rounds to 1
         },
         {"junction (line 3)", "avalanche multiplication is infinite"}},
        {"NaN Early voltage", 1, [](Lines8& c) { c.Dpt(0)[27] = kNaN; },
         {"transport core (line 1)", "not a finite number"}},
        {"NaN saturation current", 4, [](Lines8& c) { c.R[4].RDonne[1] = kNaN; },
         {"junction (line 4)", "current is not a finite number"}},
        {"zero time step", 5,
         [](Lines8& c) {
             // Present and previous voltage are equal, so with T = 0 the slope would be 0 / 0, a
             // NaN and not an infinity.
             c.Vm[5] = 0.3;
             c.Par[5] = 0.3;
         },
         {"capacitance (line 5)", "time step T = 0"}},
    };
    for (const FaultCase& k : cases) {
        Lines8 c;
        k.setUp(c);
        double iq = 77.0;
        // The case is picked by its name; renaming it in the table alone would run it with a step
        // of 1e-6 and no fault.
        const double T = std::string(k.name) == "zero time step" ? 0.0 : 1e-6;
        EXPECT_TRUE(c.Cal(2, k.line, &iq, nullptr, nullptr, 0, 25, T)) << k.name;
        EXPECT_EQ(iq, 77.0) << k.name;
        EXPECT_EQ(c.Ai[k.line], 0.0) << k.name;
        ASSERT_EQ(c.Lines().size(), 1u) << k.name;
        const std::string line = c.Lines()[0];
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(line.rfind("0101;QimTra.dll;CalCompo: ", 0), 0u) << line;
        for (const std::string& m : k.mentions)
            EXPECT_NE(line.find(m), std::string::npos) << k.name << ": " << line << " lacks " << m;
    }
}

// The NaN arrives as an argument here and not through Par2[0], which must keep the reference
// temperature; a stored NaN would spoil later calls that read it.
TEST(Faults, OperationFiveRefusesANonFiniteTemperature)
{
    Lines8 c;
    double iq = 0;
    int16_t ok = 0;
    EXPECT_TRUE(c.Cal(5, 1, &iq, &ok, nullptr, 0, kNaN));
    EXPECT_EQ(c.Par2[0], modeltest::ReferenceTempC);
    EXPECT_EQ(ok, 0);
    ASSERT_EQ(c.Lines().size(), 1u);
    EXPECT_NE(c.Lines()[0].find("temperature"), std::string::npos);
}
