// CalParTr: the model quantities at 300 K from the data block or the editor's
// working values, and the five tolerances.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "model/CalParTr.h"
#include "plugin/ModuleState.h"
#include "platform/Text.h"
#include "tests/model/ModelFixture.h"
#include "tests/support/HostHarness.h"

using namespace qimtra;
using modeltest::Circuit;
using modeltest::DataBlock;

namespace {

// Component 0 with the sample data block and rank 3, the rank OnlyExcept expects back in the
// message. CalParTr is given the component record directly, so no calculation lines are entered.
struct Placed : Circuit {
    Placed() : Circuit(1, 8) { Place(0, 3, modeltest::Sample2N2222A()); }
    AComposant& C() { return A[0]; }
    // Arguments follow the record's order, entries 1 to 5: IS0, BetaF, BetaR, VCB, capacitances.
    // CalParTr works through them in another order, starting with entry 5.
    void Tolerances(const char16_t* is0, const char16_t* bf, const char16_t* br, const char16_t* vcb,
                    const char16_t* c)
    {
        const char16_t* texts[] = {is0, bf, br, vcb, c};
        for (int k = 0; k < 5; ++k)
            platform::SetFieldText(C().ADonne[k + 1], 16, texts[k]);
    }
    std::u16string Text(int entry) { return std::u16string(platform::FieldText(C().ADonne[entry], 16)); }
    // True when exactly one message arrived and it is the exception notice for rank 3. The size is
    // tested first so that the indexing after it stays in range.
    bool OnlyExcept() const
    {
        return window.messages.size() == 1 && window.messages[0].msg == WM_USER + 4 &&
               window.messages[0].lParam == 3 && window.LinesUtf8()[0] == "0101;QimTra.dll;! Except";
    }
};

// The tolerance is relative: an expected 150 allows a difference of 1.5e-10, and an expected 0
// would demand an exact match.
void ExpectClose(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, 1e-12 * std::fabs(expected)) << what;
}

}  // namespace

TEST(CalParTr, DerivesTheModelFromTheDataBlock)
{
    Placed c;
    // A null second argument selects the stored data block; passing working values instead selects
    // the editor's.
    const std::optional<ParTr> p = CalParTr(c.C(), nullptr);
    ASSERT_TRUE(p);
    const double* D = c.Dpt(0);
    const modeltest::WorkedDerivation e = modeltest::WorkDerivation(D);
    ExpectClose(p->ni, e.ni, "ni");
    ExpectClose(p->NB0, e.NB0, "NB0");
    ExpectClose(p->PE0, e.PE0, "PE0");
    ExpectClose(p->PC0, e.PC0, "PC0");
    ExpectClose(p->BetaF, e.BetaF, "BetaF");
    ExpectClose(p->BetaR, e.BetaR, "BetaR");
    ExpectClose(p->IS0, e.IS0, "IS0");
    // A plausibility floor, so that two equally degenerate gains could not pass by agreeing with
    // each other.
    EXPECT_GT(p->BetaF, 10);
    // From here on the values are copied from the block without arithmetic, hence the exact
    // comparisons.
    EXPECT_EQ(p->NB, D[2]);
    EXPECT_EQ(p->NE, D[8]);
    EXPECT_EQ(p->NC, D[9]);
    EXPECT_EQ(p->VCB, D[21]);
    EXPECT_EQ(p->CEx, D[12]);
    EXPECT_EQ(p->CCx, D[13]);
    EXPECT_EQ(p->CjE0, D[14]);
    EXPECT_EQ(p->CjC0, D[15]);
    EXPECT_EQ(p->S, D[29]);
    EXPECT_EQ(p->LB, D[16]);
    EXPECT_TRUE(c.Lines().empty());
}

TEST(CalParTr, AllTolerancesZeroDrawNothingAndGiveTheWorkedValues)
{
    Placed c;
    const modeltest::WorkedDerivation e = modeltest::WorkDerivation(c.Dpt(0));
    int draws = 0;
    // The generator counts its calls and would return 0.99, a value that would visibly shift any
    // result it was applied to. A zero tolerance must skip the draw altogether.
    const std::optional<ParTr> scripted = CalParTr(c.C(), nullptr, [&draws] { return ++draws, 0.99; });
    ASSERT_TRUE(scripted);
    EXPECT_EQ(draws, 0);
    // And so for the library's own generator, call after call.
    for (int call = 0; call < 3; ++call) {
        const std::optional<ParTr> p = CalParTr(c.C(), nullptr);
        ASSERT_TRUE(p);
        for (const auto& [value, expected, what] : {std::tuple{p->BetaF, e.BetaF, "BetaF"},
                                                    std::tuple{p->BetaR, e.BetaR, "BetaR"},
                                                    std::tuple{p->IS0, e.IS0, "IS0"}})
            ExpectClose(value, expected, what);
        EXPECT_EQ(p->VCB, c.Dpt(0)[21]);
        EXPECT_EQ(p->CjC0, c.Dpt(0)[15]);
        // Comparing the bytes covers the whole record, including fields not named above.
        EXPECT_EQ(std::memcmp(&*p, &*scripted, sizeof(ParTr)), 0);
    }
}

TEST(CalParTr, ThinBaseSaturationCurrentApproachesTheShortBaseLimit)
{
    Placed c;
    c.Dpt(0)[4] = 1e-11;  // WB << LB
    const std::optional<ParTr> p = CalParTr(c.C(), nullptr);
    ASSERT_TRUE(p);
    // For WB far below LB the hyperbolic functions reduce to their argument, so LB cancels and q S
    // DN NB0 / WB remains.
    EXPECT_NEAR(p->IS0, 1.6e-19 * p->S * p->DN * p->NB0 / p->WB, 1e-9 * p->IS0);
}

TEST(CalParTr, DrawsInTheirOrderAndOnlyForTolerancesThatAreNotZero)
{
    Placed c;
    const ParTr base = *CalParTr(c.C(), nullptr);
    c.Tolerances(u"50", u"30", u"40", u"20", u"10");
    // Eight distinct values, so two draws taken in the wrong order give wrong products.
    std::vector<double> script = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
    size_t used = 0;
    // A ninth draw would make at() throw instead of reading past the script.
    const std::optional<ParTr> p = CalParTr(c.C(), nullptr, [&] { return script.at(used++); });
    ASSERT_TRUE(p);
    EXPECT_EQ(used, 8u);
    // Tolerance t in percent and draw r give the factor. For t = 10 and r = 0.1 it is 1 - 0.4 *
    // 0.2 = 0.92; for t = 50 and r = 0.8 it is 1.3.
    const auto f = [](double t, double r) { return 1 + (r - 0.5) * t / 50; };
    ExpectClose(p->CEx, base.CEx * f(10, 0.1), "CEx");
    ExpectClose(p->CCx, base.CCx * f(10, 0.2), "CCx");
    ExpectClose(p->CjE0, base.CjE0 * f(10, 0.3), "CjE0");
    ExpectClose(p->CjC0, base.CjC0 * f(10, 0.4), "CjC0");
    ExpectClose(p->VCB, base.VCB * f(20, 0.5), "VCB");
    ExpectClose(p->BetaF, base.BetaF * f(30, 0.6), "BetaF");
    ExpectClose(p->BetaR, base.BetaR * f(40, 0.7), "BetaR");
    ExpectClose(p->IS0, base.IS0 * f(50, 0.8), "IS0");
    // The transport values themselves are not dispersed.
    EXPECT_EQ(p->NB0, base.NB0);

    // Zero tolerances consume no draw, so BetaF gets the first value and IS0 the second: factors
    // 0.92 and 1 - 0.3 * 0.4 = 0.88.
    c.Tolerances(u"20", u"10", u"0", u"0", u"0");
    used = 0;
    const std::optional<ParTr> q = CalParTr(c.C(), nullptr, [&] { return script.at(used++); });
    ASSERT_TRUE(q);
    EXPECT_EQ(used, 2u);
    ExpectClose(q->BetaF, base.BetaF * f(10, 0.1), "BetaF");
    ExpectClose(q->IS0, base.IS0 * f(20, 0.2), "IS0");
    EXPECT_EQ(q->CEx, base.CEx);
    EXPECT_EQ(q->BetaR, base.BetaR);
}

TEST(CalParTr, ClockSeededDrawsStayInsideTheirBoundsAndVary)
{
    // At 100 percent the factor may reach from 0 up to 2, the widest spread tried here.
    for (int t : {10, 100}) {
        Placed c;
        const ParTr base = *CalParTr(c.C(), nullptr);
        const std::u16string text = platform::FromUtf8(std::to_string(t));
        c.Tolerances(text.c_str(), text.c_str(), text.c_str(), text.c_str(), text.c_str());
        // A copy, taken after the tolerances are set, against which the block is compared once all
        // calls are done.
        const DataBlock before = c.dpt[0];
        std::set<double> seen;
        for (int call = 0; call < 300; ++call) {
            const std::optional<ParTr> p = CalParTr(c.C(), nullptr);
            ASSERT_TRUE(p);
            const double factors[] = {p->CEx / base.CEx,     p->CCx / base.CCx,     p->CjE0 / base.CjE0,
                                      p->CjC0 / base.CjC0,   p->VCB / base.VCB,     p->BetaF / base.BetaF,
                                      p->BetaR / base.BetaR, p->IS0 / base.IS0};
            for (double f : factors) {
                // A draw of 0 gives exactly the lower bound and a draw just under 1 stays below
                // the upper one; 1e-12 absorbs the rounding of the divisions.
                EXPECT_GE(f, 1 - t / 100.0 - 1e-12) << "t = " << t;
                EXPECT_LT(f, 1 + t / 100.0 + 1e-12) << "t = " << t;
            }
            seen.insert(p->CEx);
        }
        // At least 251 of the 300 values must differ, which leaves room for chance repeats but not
        // for a generator restarted with the same seed on each call.
        EXPECT_GT(seen.size(), 250u) << "every call draws anew";
        EXPECT_EQ(std::memcmp(before.data(), c.Dpt(0), sizeof before), 0) << "the data block is never changed";
    }
}

TEST(CalParTr, AnEmptyToleranceBecomesZeroInTheRecord)
{
    Placed c;
    // Entry 3 is the BetaR tolerance.
    char16_t* field = c.C().ADonne[3];
    // Filling the field before terminating it leaves visible characters behind the empty text, so
    // the check below can tell whether the whole field was rewritten or just its start.
    std::fill(field, field + 16, u'#');
    field[0] = u'\0';
    ASSERT_TRUE(CalParTr(c.C(), nullptr));
    EXPECT_EQ(field[0], u'0');
    for (int k = 1; k < 16; ++k)
        EXPECT_EQ(field[k], u'\0');
}

TEST(CalParTr, EditorModeTakesTheWorkingValues)
{
    Placed c;
    double* D = c.Dpt(0);
    // With the energy gap at 0 the exponential factor becomes 1, and the constant set next yields
    // ni = 1e10, hence the round ni^2 = 1e20 used below.
    D[37] = 0;
    D[36] = 1e10 / std::pow(300.0, 1.5);  // ni = 1e10
    // Worked from a fresh sample block, because the placed one has just been altered.
    const modeltest::WorkedDerivation stored = modeltest::WorkDerivation(modeltest::Sample2N2222A().data());
    // DN, NB0, LE, DP, PE0, WB, WE, LC, PC0, LB, Wc, S
    State().ParEd = {3e-3, 1e4, 2e-6, 3e-4, 2e2, 5e-7, 6e-7, 2e-5, 5e5, 9e-6, 2e-5, 5e-8};
    const std::optional<ParTr> p = CalParTr(c.C(), &State().ParEd);
    ASSERT_TRUE(p);
    ExpectClose(p->ni, 1e10, "ni");
    // The dopings are derived backwards from the minority densities: 1e20 / 1e4 = 1e16.
    ExpectClose(p->NB, 1e16, "NB");
    ExpectClose(p->NE, 1e20 / 2e2, "NE");
    ExpectClose(p->NC, 1e20 / 5e5, "NC");
    EXPECT_EQ(p->DN, 3e-3);
    EXPECT_EQ(p->WB, 5e-7);
    EXPECT_EQ(p->S, 5e-8);
    // The gain formula with the working values filled in: WE / LE = 0.3 and WB / LB = 0.056,
    // giving about 610.
    const double gain = 1 / (3e-4 * 2e2 * 5e-7 / (3e-3 * 1e4 * 2e-6) * (1 / std::tanh(6e-7 / 2e-6)) *
                                 std::sinh(5e-7 / 9e-6) +
                             std::cosh(5e-7 / 9e-6) - 1);
    ExpectClose(p->BetaF, gain, "BetaF");
    // Shows that the gain came from the working values and not from the stored block.
    EXPECT_NE(p->BetaF, stored.BetaF);
    // ParEd belongs to the module's shared state, so it is cleared to keep these values out of
    // later tests.
    State().ParEd = {};
}

TEST(CalParTr, ArithmeticFailuresSendExcept)
{
    struct Case {
        const char* name;
        // Index into the data block of the one value that is spoiled.
        int field;
        double value;
    };
    const Case cases[] = {
        {"zero emitter width", 7, 0.0},
        {"zero collector width", 17, 0.0},
        {"zero emitter diffusion length", 3, 0.0},
        {"zero base doping", 2, 0.0},
        {"zero emitter doping", 8, 0.0},
        {"NaN intrinsic constant", 36, std::numeric_limits<double>::quiet_NaN()},
        {"NaN base width", 4, std::numeric_limits<double>::quiet_NaN()},
    };
    for (const Case& k : cases) {
        Placed c;
        c.Dpt(0)[k.field] = k.value;
        // Taken after the bad value is entered, so the later comparison shows only what the call
        // changed. The comparison is bytewise, which also works for the NaN cases, where == would
        // fail.
        const DataBlock before = c.dpt[0];
        EXPECT_FALSE(CalParTr(c.C(), nullptr)) << k.name;
        EXPECT_TRUE(c.OnlyExcept()) << k.name;
        EXPECT_EQ(std::memcmp(before.data(), c.Dpt(0), sizeof before), 0) << k.name;
    }
}

TEST(CalParTr, AToleranceThatIsNoWholeNumberSendsExcept)
{
    {
        Placed c;  // inside the guarded block: texts before it were rewritten, those after stay
        // The texts are handled in the order C, VCB, BetaF, BetaR, IS0. Entries 5 and 4 have
        // become "0" by the time "abc" in entry 2 stops the call, and entries 3 and 1 are still
        // empty.
        c.Tolerances(u"", u"abc", u"", u"", u"");
        EXPECT_FALSE(CalParTr(c.C(), nullptr));
        EXPECT_TRUE(c.OnlyExcept());
        EXPECT_EQ(c.Text(5), u"0");
        EXPECT_EQ(c.Text(4), u"0");
        EXPECT_EQ(c.Text(3), u"");
        EXPECT_EQ(c.Text(1), u"");
    }
    {
        Placed c;  // the C tolerance comes first
        c.Tolerances(u"", u"", u"", u"", u"1.5");
        EXPECT_FALSE(CalParTr(c.C(), nullptr));
        EXPECT_TRUE(c.OnlyExcept());
        // The fraction in entry 5 fails first, so the empty VCB text has not yet been replaced.
        EXPECT_EQ(c.Text(4), u"");
    }
    {
        Placed c;
        c.Tolerances(u"0", u"0", u"0", u"ten", u"0");
        EXPECT_FALSE(CalParTr(c.C(), nullptr));
        EXPECT_TRUE(c.OnlyExcept());
    }
}

TEST(ToleranceText, WholeNumbersOnly)
{
    struct Case {
        const char16_t* text;
        // Empty when the text is refused.
        std::optional<int32_t> value;
    };
    // Surrounding spaces, a sign and leading zeros are accepted, and the range is that of int32_t.
    // An empty text is refused here; it is CalParTr that turns one into "0". The lowest value is
    // written as a subtraction because 2147483648 does not fit an int.
    const Case cases[] = {
        {u"0", 0},          {u"10", 10},         {u"100", 100},      {u" 5 ", 5},         {u"-3", -3},
        {u"+7", 7},         {u"007", 7},         {u"abc", {}},       {u"1.5", {}},        {u"", {}},
        {u" ", {}},         {u"5%", {}},         {u"-", {}},         {u"2147483647", 2147483647},
        {u"2147483648", {}}, {u"-2147483648", -2147483647 - 1}, {u"99999999999", {}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ToleranceValue(k.text), k.value) << qimtest::Utf8(k.text);
}
