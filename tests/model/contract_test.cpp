// Broken caller contracts of CalCompo and CalOpera: detected before any
// access, reported with a line that says what is wrong, nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "contract/SharedArray.h"
#include "contract/PluginExports.h"
#include "tests/model/ModelFixture.h"


namespace {

// The sample transistor's eight lines, biased and with marked hint rows, as each breach test needs
// them. A test damages one array or index of its own instance and then calls in, so any value that
// changes shows up against a known state.
struct Lines8 : modeltest::SampleTransistor {
    Lines8()
    {
        Vm[1] = 5, Vm[3] = -4.3, Vm[4] = 0.6, Vm[5] = -4.3;
        MarkHints();
    }
    // Replaces an array variable with a shorter array, kept alive by the fixture.
    void Shorten(TI& array, int64_t count)
    {
        // The release has to come first: the assignment overwrites the only pointer the fixture
        // holds to the old array.
        SharedArray<double>::Release(array);
        array = SharedArray<double>::Create(count);
    }
};

// One broken contract. The operation, line and branch go to CalAt as they stand, so the branch
// need not be the one stored in the line's Indice.
struct BreachCase {
    // Besides labelling failures, this selects the text capacity: the loop compares it with
    // "negative N", so renaming that case would change what it passes.
    const char* name;
    uint16_t op;
    int32_t line;
    int32_t branch;
    std::function<void(Lines8&)> setUp;
    std::string expected;
};

}  // namespace

TEST(CalCompoContract, OutOfRangeIndexesAreReportedBeforeAnyAccess)
{
    const std::string p = "0101;QimTra.dll;CalCompo: ";
    const BreachCase cases[] = {
        {"line past R", 2, 15, 4, [](Lines8& c) { SharedArray<RComposant>::Reset(c.R, 13); },
         p + "line 15 outside the 13 calculation lines"},
        {"negative line", 2, -1, 4, [](Lines8&) {}, p + "line -1 outside the 8 calculation lines"},
        {"no lines", 2, 0, 4, [](Lines8& c) { SharedArray<RComposant>::Release(c.R); },
         p + "line 0 outside the 0 calculation lines"},
        {"owner past A", 2, 4, 4, [](Lines8& c) { c.R[4].AffiCompo = 2; },
         p + "component 2 outside the 1 placed components"},
        {"owner past Par2", 2, 4, 4, [](Lines8& c) { c.Shorten(c.Par2, 0); },
         p + "component 0 outside the 0 component temperatures Par2"},
        {"branch past Vm", 2, 4, 8, [](Lines8&) {}, p + "branch 8 outside the 8 branch voltages Vm"},
        {"negative branch", 1, 4, -1, [](Lines8&) {}, p + "branch -1 outside the 8 branch voltages Vm"},
        {"branch past Par", 2, 4, 4, [](Lines8& c) { c.Shorten(c.Par, 4); },
         p + "branch 4 outside the 4 previous voltages Par"},
        {"branch past Ai", 2, 4, 4, [](Lines8& c) { c.Shorten(c.Ai, 3); },
         p + "branch 4 outside the 3 branch currents Ai"},
        {"branch past Vi", 1, 4, 4, [](Lines8& c) { c.Shorten(c.Vi, 2); },
         p + "branch 4 outside the 2 kept voltages Vi"},
        {"hint row missing", 2, 4, 4,
         [](Lines8& c) {
             // The rows are arrays of their own, so they are released while the outer array still
             // holds their pointers. Afterwards only rows 0 and 1 exist and branch 4 has none.
             for (int k = 0; k < 8; ++k)
                 SharedArray<double>::Release(c.TY[k]);
             SharedArray<TI>::Reset(c.TY, 2);
         },
         p + "branch 4 outside the 2 hint rows TY"},
        {"hint row too short", 5, 5, 5, [](Lines8& c) { c.Shorten(c.TY[5], 1); },
         p + "hint row TY[5] has 1 entries, 2 needed"},
        {"neighbour's hint row too short", 2, 1, 1, [](Lines8& c) { c.Shorten(c.TY[3], 0); },
         p + "hint row TY[3] has 0 entries, 2 needed"},
        {"core's junction past R", 2, 6, 6, [](Lines8& c) { c.Line(6, 0, {3, 1, 1, 0, 0, 0, 0, 0, 0, 1}); },
         p + "line 9 outside the 8 calculation lines"},
        {"PNP B-C junction's neighbour before R", 2, 0, 0,
         [](Lines8& c) {
             const RComposant bc = c.R[3];
             c.Line(0, 0, {});
             std::copy(std::begin(bc.RDonne), std::end(bc.RDonne), c.R[0].RDonne);
             c.R[0].RDonne[9] = 2;  // the sample B-C junction as a PNP's
         },
         p + "line -1 outside the 8 calculation lines"},
        {"neighbour's branch past Vm", 2, 1, 1, [](Lines8& c) { c.R[4].Indice = 9; },
         p + "branch 9 outside the 8 branch voltages Vm"},
        {"no data block", 2, 4, 4, [](Lines8& c) { c.A[0].RPtr = nullptr; },
         p + "Tra3 (component 0, line 4) has no data block"},
        {"data block too short", 2, 4, 4, [](Lines8& c) { c.A[0].RLgPtr = 40 * 8; },
         p + "Tra3 (component 0, line 4) has a data block too short for 46 values"},
        {"negative N", 5, 4, 4, [](Lines8&) {}, p + "negative text capacity N = -1"},
    };
    // Every case gets a fresh circuit, because its setup leaves arrays shortened, released or
    // altered.
    for (const BreachCase& k : cases) {
        Lines8 c;
        k.setUp(c);
        // 42 and -7 are arbitrary markers: if either changes, the call wrote a result despite the
        // breach.
        double iq = 42;
        int16_t ok = -7;
        char16_t ano[8] = u"";
        const int32_t n = std::string(k.name) == "negative N" ? -1 : 8;
        EXPECT_TRUE(c.CalAt(k.op, k.line, k.branch, &iq, &ok, ano, n)) << k.name;
        EXPECT_EQ(iq, 42.0) << k.name;
        EXPECT_EQ(ok, -7) << k.name;
        // The bounds come from the arrays themselves, since a case may have shortened them.
        for (int64_t b = 0; b < SharedArray<double>::Count(c.Ai); ++b)
            EXPECT_EQ(c.Ai[b], 0.0) << k.name;
        for (int64_t b = 0; b < SharedArray<double>::Count(c.Vi); ++b)
            EXPECT_EQ(c.Vi[b], 0.0) << k.name;
        // Untouched rows still hold the 123 marker, while a row replaced by Shorten holds zeros,
        // so both values count as unwritten.
        for (int64_t b = 0; b < SharedArray<TI>::Count(c.TY); ++b)
            for (int64_t e = 0; e < SharedArray<double>::Count(c.TY[b]); ++e)
                EXPECT_TRUE(c.TY[b][e] == 123.0 || c.TY[b][e] == 0.0) << k.name;
        ASSERT_EQ(c.Lines().size(), 1u) << k.name;
        EXPECT_EQ(c.Lines()[0], k.expected) << k.name;
    }
}

TEST(CalCompoContract, NullArgumentsAreBreachesToo)
{
    Lines8 c;
    int16_t ok = 0;
    EXPECT_TRUE(c.Cal(2, 4, nullptr));
    EXPECT_TRUE(c.Cal(3, 4, nullptr));
    // Both pointers are null here, yet the third message names Ok: operation 6 asks for that one,
    // whereas operation 2 asks for iq.
    EXPECT_TRUE(c.Cal(6, 4, nullptr, nullptr));
    double iq = 1;
    EXPECT_TRUE(c.Cal(5, 4, &iq, nullptr));
    // With null arrays the count in the message is 0, so a missing array is reported like an empty
    // one instead of being dereferenced.
    EXPECT_TRUE(CalCompo(2, nullptr, nullptr, 9, nullptr, 4, nullptr, nullptr, &iq, nullptr, 4, nullptr, nullptr, 0,
                         25, 1e-6, false, nullptr, 0, nullptr, &ok, nullptr, 0));
    EXPECT_EQ(iq, 1.0);
    const auto lines = c.Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "0101;QimTra.dll;CalCompo: no iq variable");
    EXPECT_EQ(lines[2], "0101;QimTra.dll;CalCompo: no Ok variable");
    EXPECT_EQ(lines[4], "0101;QimTra.dll;CalCompo: line 4 outside the 0 calculation lines");
}

TEST(CalOperaContract, OutOfRangeIndexesAreReportedAndResStaysInitialised)
{
    Lines8 c;
    TOpera res;
    // The fill pattern matches neither 0.0 nor -1, so the two values checked below must have been
    // written by the failing call itself.
    std::memset(&res, 0xAB, sizeof res);
    EXPECT_TRUE(CalOpera(&c.A, &c.R, &c.Vm, 0, 9, 0, 12, 0, &res, 4, 0, 0, 0, 0, 0, 0, 0, &c.Par2));
    EXPECT_EQ(res.ROpera, 0.0);
    EXPECT_EQ(res.Index1, -1);
    ASSERT_EQ(c.Lines().size(), 1u);
    EXPECT_EQ(c.Lines()[0], "0101;QimTra.dll;CalOpera: line 12 outside the 8 calculation lines");

    // Emptying the window makes entry 0 the message of the next call.
    c.window.Clear();
    EXPECT_TRUE(CalOpera(&c.A, &c.R, &c.Vm, 0, 9, 0, 4, 0, &res, 30, 0, 0, 0, 0, 0, 0, 0, &c.Par2));
    EXPECT_EQ(c.Lines().at(0), "0101;QimTra.dll;CalOpera: branch 30 outside the 8 branch voltages Vm");

    c.window.Clear();
    EXPECT_TRUE(CalOpera(&c.A, &c.R, &c.Vm, 0, 9, 0, 4, 0, nullptr, 4, 0, 0, 0, 0, 0, 0, 0, &c.Par2));
    EXPECT_EQ(c.Lines().at(0), "0101;QimTra.dll;CalOpera: no result record Res");
}
