/*
 * Checks the arithmetic behind the editor without opening a window: the track-bar law, the
 * positions of the result bars, the number text, the gains and IS0, and the conversion between a
 * 43-number record and the twelve working values. A sample set goes through ComputeResults and is
 * compared with the same formulas written out here, so a changed formula has to be changed on both
 * sides. The conversions are tested as import, as export and as a round trip.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "editor/EditorLogic.h"
#include "model/WorkingValues.h"
#include "tests/support/LocaleText.h"
#include "tests/windows/WindowTestSupport.h"

using namespace qimtra;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The sample 2N2222A's working values, in ParEd order (DN, NB0, LE, DP, PE0, WB, WE, LC, PC0, LB, Wc, S).
EditorValues Sample()
{
    const double ni = qimtest::NiByHand(4.7e21, 1.12);
    // The three concentrations are ni squared over a doping: 1e23 for NB0, 2e25 for PE0 and 5e21
    // for PC0. The list is filled by place, so its order has to match the index constants.
    return {0.002, ni * ni / 1e23, 1e-6, 2e-4, ni * ni / 2e25, 8e-7, 5e-7, 1.41e-5, ni * ni / 5e21, 8.4e-6, 1e-5, 3.7e-8};
}

double BetaFByHand(const EditorValues& p)
{
    // With the sample, x is 8e-7 / 8.4e-6, about 0.095. The first term of d comes to about 8.3e-5
    // and cosh(x) - 1 to about 4.5e-3, so the gain is near 216.
    const double x = p[iWB] / p[iLB];
    const double d = p[iDP] * p[iPE0] * p[iWB] / (p[iDN] * p[iNB0] * p[iLE]) * (1 / std::tanh(p[iWE] / p[iLE])) *
                         std::sinh(x) + std::cosh(x) - 1;
    return 1 / d;
}

}  // namespace

TEST(TrackBarLaw, ScalesTheReferenceLinearlyAroundFifty)
{
    struct Case { double reference; int position; double expected; };
    // The law is reference * position / 50: -4 at 75 gives -6, and the end at 100 doubles the
    // reference.
    const Case cases[] = {{3e-6, 50, 3e-6}, {3e-6, 0, 0}, {3e-6, 100, 6e-6}, {3e-6, 25, 1.5e-6}, {-4, 75, -6}, {0, 100, 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(SliderValue(c.reference, c.position), c.expected) << c.reference << " at " << c.position;
    // The product comes first: 1e308 * 100 overflows before the division by 50.
    EXPECT_TRUE(std::isinf(SliderValue(1e308, 100)));
}

TEST(ResultBars, PositionsAndTheirEnds)
{
    struct Case { int (*bar)(double); double value; int expected; };
    // BetaF is linear, held within 0 to 1000, and a half goes to the even neighbour: 150.5 gives
    // 150, 151.5 gives 152. BetaR sits at (log10(v) + 3) * 100, so 2 gives 330, and IS0 at
    // (log10(v) + 12) * 100, so 3.16e-12 gives 50. Zero has no logarithm and must still end at
    // position 0.
    const Case cases[] = {
        {PositionBetaF, 150.4, 150}, {PositionBetaF, 5000, 1000}, {PositionBetaF, 0, 0},
        {PositionBetaF, -12, 0},     {PositionBetaF, 150.5, 150}, {PositionBetaF, 151.5, 152},
        {PositionBetaF, 1e300, 1000}, {PositionBetaF, 3e9, 1000}, {PositionBetaF, kInf, 1000},
        {PositionBetaF, kNaN, 0},
        {PositionBetaR, 1, 300},     {PositionBetaR, 0.1, 200},   {PositionBetaR, 0, 0},
        {PositionBetaR, -1, 0},      {PositionBetaR, 1e7, 1000},  {PositionBetaR, 1e9, 1000},
        {PositionBetaR, 1e-4, 0},    {PositionBetaR, 2, 330},
        {PositionIS0, 1e-9, 300},    {PositionIS0, 1e-15, 0},     {PositionIS0, 1e-2, 1000},
        {PositionIS0, 0, 0},         {PositionIS0, 5e-14, 0},     {PositionIS0, 3.16e-12, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bar(c.value), c.expected) << c.value;
}

TEST(WorkingValueText, TwoDecimalsSignedTwoDigitExponent)
{
    struct Case { double value; const char16_t* text; };
    // Rounding may carry into the exponent: 9.999 becomes 1.00e+01. Two exponent digits are the
    // minimum, and 1e-100 takes three.
    const Case cases[] = {{1.5e-5, u"1.50e-05"}, {0, u"0.00e+00"}, {2e25, u"2.00e+25"}, {-3.14159, u"-3.14e+00"},
                          {1e-100, u"1.00e-100"}, {9.999, u"1.00e+01"}};
    for (const Case& c : cases)
        EXPECT_EQ(ValueText(c.value), qimtest::WithLocaleSeparator(c.text)) << c.value;
}

TEST(Results, SampleValuesMatchTheFormulasWorkedByHand)
{
    const EditorValues p = Sample();
    const EditorResults r = ComputeResults(p);
    ASSERT_TRUE(r.BetaFValid && r.BetaRValid && r.IS0Valid);
    EXPECT_NEAR(r.BetaF, BetaFByHand(p), 1e-9 * BetaFByHand(p));
    const double x = p[iWB] / p[iLB];
    const double dR = p[iDP] * p[iPC0] * p[iLB] / (p[iDN] * p[iNB0] * p[iLC]) * (1 / std::tanh(p[iWc] / p[iLC])) *
                          std::sinh(x) + std::cosh(x) - 1;
    // The tolerance 1e-9 / dR is one part in 1e9 of the expected gain 1 / dR.
    EXPECT_NEAR(r.BetaR, 1 / dR, 1e-9 / dR);
    const double is0 = 1.6e-19 * p[iS] * p[iDN] * p[iNB0] / (p[iLB] * std::sinh(x));
    EXPECT_NEAR(r.IS0, is0, 1e-9 * is0);
    EXPECT_GT(r.BetaF, 10);  // a plausible small-signal transistor
}

TEST(Results, FaultsTurnInvalidButNaNGainsDoNot)
{
    EditorValues p = Sample();
    p[iDN] = 0;  // both gains divide by zero; IS0 is a plain 0
    EditorResults r = ComputeResults(p);
    EXPECT_FALSE(r.BetaFValid);
    EXPECT_FALSE(r.BetaRValid);
    EXPECT_TRUE(r.IS0Valid);
    EXPECT_EQ(r.BetaF, 0);
    EXPECT_EQ(r.IS0, 0);

    r = ComputeResults(EditorValues{});  // all zero: every result faults
    EXPECT_FALSE(r.BetaFValid || r.BetaRValid || r.IS0Valid);

    p = Sample();
    p[iWE] = 0;  // coth(0): only the forward gain
    r = ComputeResults(p);
    EXPECT_FALSE(r.BetaFValid);
    EXPECT_TRUE(r.BetaRValid);

    p = Sample();
    p[iDP] = kNaN;  // a NaN denominator without a fault: 0, not red
    r = ComputeResults(p);
    EXPECT_TRUE(r.BetaFValid);
    EXPECT_EQ(r.BetaF, 0);
    p = Sample();
    p[iS] = kNaN;  // a NaN current is red
    EXPECT_FALSE(ComputeResults(p).IS0Valid);
}

TEST(SelectorConversions, ImportUsesNiSquaredOverTheDopings)
{
    // The record's order is not that of ParEd: field 4 is WB, 5 is DP, 6 is LC and 7 is WE.
    double f[43] = {};
    f[0] = 1; f[1] = 0.002; f[2] = 1e23; f[3] = 1e-6; f[4] = 8e-7; f[5] = 2e-4; f[6] = 1.41e-5; f[7] = 5e-7;
    f[8] = 0; f[9] = 5e21; f[16] = 8.4e-6; f[17] = 1e-5; f[29] = 3.7e-8; f[36] = 0; f[37] = 0;
    std::array<double, 12> p{};
    RecordToWorkingValues(f, p);
    const double ni = qimtest::NiByHand(4.7e21, 1.12);  // both constants default
    EXPECT_NEAR(p[iNB0], ni * ni / 1e23, 1e-12 * p[iNB0]);
    EXPECT_NEAR(p[iPE0], ni * ni / 1e23, 1e-12 * p[iPE0]);  // a zero doping counts as 1e23
    EXPECT_NEAR(p[iPC0], ni * ni / 5e21, 1e-12 * p[iPC0]);
    EXPECT_EQ(p[iDN], 0.002);
    EXPECT_EQ(p[iLE], 1e-6);
    EXPECT_EQ(p[iWB], 8e-7);
    EXPECT_EQ(p[iDP], 2e-4);
    EXPECT_EQ(p[iLC], 1.41e-5);
    EXPECT_EQ(p[iWE], 5e-7);
    EXPECT_EQ(p[iLB], 8.4e-6);
    EXPECT_EQ(p[iWc], 1e-5);
    EXPECT_EQ(p[iS], 3.7e-8);
}

TEST(SelectorConversions, ExportWritesOnlyItsFieldsAndTheDefaultConstants)
{
    double f[43];
    // A distinct marker in each field shows afterwards which ones the export has written.
    for (int k = 0; k < 43; ++k)
        f[k] = 1000 + k;
    f[36] = 0;
    f[37] = 0;
    const std::array<double, 12> p{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_TRUE(WorkingValuesToRecord(p, f));
    const double ni = qimtest::NiByHand(4.7e21, 1.12);
    EXPECT_EQ(f[36], 4.7e21);
    EXPECT_EQ(f[37], 1.12);
    EXPECT_NEAR(f[2], ni * ni / 2, 1e-12 * f[2]);
    EXPECT_NEAR(f[8], ni * ni / 5, 1e-12 * f[8]);
    EXPECT_NEAR(f[9], ni * ni / 9, 1e-12 * f[9]);
    // Pairs of field and value. Since p holds 1 to 12, a value is the place in ParEd plus one: {4,
    // 6} says that field 4 takes WB, at place 5.
    const std::pair<int, double> direct[] = {{1, 1}, {3, 3}, {4, 6}, {5, 4}, {6, 8}, {7, 7}, {16, 10}, {17, 11}, {29, 12}};
    for (auto [field, value] : direct)
        EXPECT_EQ(f[field], value) << field;
    for (int k : {0, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 28, 30, 35, 38, 42})
        EXPECT_EQ(f[k], 1000 + k) << k;

    double g[43];
    for (int k = 0; k < 43; ++k)
        g[k] = k;
    std::array<double, 12> zero = p;
    zero[iPE0] = 0;  // an infinite doping is refused and nothing is written
    // PE0 = 0 would ask for ni squared / 0. The other fields could still be computed, so an
    // unchanged g shows that a refused export leaves no half-written record.
    EXPECT_FALSE(WorkingValuesToRecord(zero, g));
    for (int k = 0; k < 43; ++k)
        EXPECT_EQ(g[k], k);
}

TEST(SelectorConversions, ExportThenImportGivesBackTheValues)
{
    double f[43] = {};
    // Constants other than the defaults have to survive the export and be used again by the
    // import; ni squared then cancels in ni² / (ni² / NB0).
    f[36] = 3e21;
    f[37] = 1.05;
    const EditorValues p = Sample();
    ASSERT_TRUE(WorkingValuesToRecord(p, f));
    std::array<double, 12> back{};
    RecordToWorkingValues(f, back);
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(back[k], p[k], 1e-12 * std::fabs(p[k])) << k;
}
