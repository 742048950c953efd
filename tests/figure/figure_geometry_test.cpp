// The arithmetic under the figure: scales, the cut of a curve at the edge of
// its scale, label placement, the safe operating area and spread bands.
#include <gtest/gtest.h>

#include <cmath>

#include "figure/FigureGeometry.h"
#include "figure/FigureScale.h"

namespace {

using namespace qimtra;

TEST(FigureScale, PrefixShowsTheLargestValueFromOneTo999)
{
    // `shown` is `largest` times the chosen factor: 2.773e-3 with "m" gives 2.773. The rows at
    // 999.96e-6 and 1e-3 sit on either side of a prefix change, so rounding must not push the
    // first into "m".
    struct Case {
        double largest;
        std::u16string prefix;
        double shown;
    };
    for (const Case& c : {Case{0.6, u"m", 600}, Case{2.773e-3, u"m", 2.773}, Case{3.07e-4, u"µ", 307},
                          Case{40.0, u"", 40}, Case{1.0, u"", 1}, Case{999.96e-6, u"µ", 999.96}, Case{1e-3, u"m", 1},
                          Case{4.2e-9, u"n", 4.2}, Case{1500.0, u"k", 1.5}}) {
        const SiUnit unit = ChooseSiUnit(c.largest);
        EXPECT_EQ(unit.prefix, c.prefix) << c.largest;
        EXPECT_NEAR(c.largest * unit.factor, c.shown, 1e-9 * c.shown) << c.largest;
    }
    // Zero and NaN have no magnitude to choose a prefix by; a factor of 1 leaves the numbers
    // unscaled.
    EXPECT_EQ(ChooseSiUnit(0.0).factor, 1.0);
    EXPECT_EQ(ChooseSiUnit(std::nan("")).factor, 1.0);
}

TEST(FigureScale, TicksAtRoundStepsUpToTheLargestValue)
{
    // In each row the step is a round number no smaller than `largest / count`: 61 / 8 is 7.6, so
    // the step is 10 and the ticks are 0 to 60, seven of them.
    struct Case {
        double largest;
        int count;
        double step;
        int decimals;
        size_t ticks;
    };
    for (const Case& c : {Case{40, 8, 5, 0, 9}, Case{600, 6, 100, 0, 7}, Case{61, 8, 10, 0, 7},
                          Case{2.773, 4, 1, 0, 3}, Case{1.25, 4, 0.5, 1, 3}, Case{1.0, 4, 0.25, 2, 5},
                          Case{307, 4, 100, 0, 4}}) {
        const AxisTicks t = RoundTicks(c.largest, c.count);
        EXPECT_DOUBLE_EQ(t.step, c.step) << c.largest;
        EXPECT_EQ(t.decimals, c.decimals) << c.largest;
        // Has to stop the test on a mismatch, since `front()` and `back()` below need a tick to
        // exist.
        ASSERT_EQ(t.values.size(), c.ticks) << c.largest;
        EXPECT_EQ(t.values.front(), 0.0);
        // With the next check this pins the last tick to within one step of the largest value: 60
        // <= 61 < 70. The slack allows for rounding in a tick that should equal the largest value.
        EXPECT_LE(t.values.back(), c.largest * (1 + 1e-9));
        EXPECT_GT(t.values.back() + t.step, c.largest);
    }
}

TEST(FigureScale, NumberTextsUseTheSeparatorAndThreeDigits)
{
    EXPECT_EQ(FixedText(0.25, 2, u','), u"0,25");
    // A negative value that rounds to zero must lose its minus sign too.
    EXPECT_EQ(FixedText(-0.0001, 2, u'.'), u"0.00");
    EXPECT_EQ(ShortText(138.6, u'.'), u"139");
    EXPECT_EQ(ShortText(2.7726, u','), u"2,77");
    EXPECT_EQ(ShortText(0.2, u'.'), u"0.2");
    // Rounding to three digits carries into a fourth here.
    EXPECT_EQ(ShortText(999.7, u'.'), u"1000");
    EXPECT_EQ(ShortText(0.0, u'.'), u"0");
    // The unit comes from the larger value 2.773e-3, not from the number printed, so 1.386e-4 A
    // reads 0.139 mA and not 139 µA.
    EXPECT_EQ(QuantityText(1.386e-4, ChooseSiUnit(2.773e-3), u"A", u'.'), u"0.139 mA");
    EXPECT_EQ(QuantityText(0.5, ChooseSiUnit(0.5), u"W", u'.'), u"500 mW");
}

TEST(FigureGeometry, ACurveLeavingTheScaleEndsOnTheEdge)
{
    const ClippedCurve inside = ClipToScale({{0, 0}, {1, 5}, {2, 9}}, 10.0);
    EXPECT_EQ(inside.points.size(), 3u);
    EXPECT_FALSE(inside.exit);

    const ClippedCurve out = ClipToScale({{0, 0}, {1, 8}, {2, 12}, {3, 9}}, 10.0);
    ASSERT_TRUE(out.exit);
    // Interpolated between (1, 8) and (2, 12): the limit 10 is half-way up, so x is 1.5.
    EXPECT_DOUBLE_EQ(out.exit->x, 1.5);
    EXPECT_DOUBLE_EQ(out.exit->y, 10.0);
    ASSERT_EQ(out.points.size(), 3u);  // nothing after the crossing, even back on the scale
    EXPECT_DOUBLE_EQ(out.points.back().x, 1.5);

    // Already off the scale at its first point, so there is no earlier point to interpolate from
    // and the exit takes that point's x.
    const ClippedCurve first = ClipToScale({{0, 20}, {1, 30}}, 10.0);
    ASSERT_TRUE(first.exit);
    EXPECT_DOUBLE_EQ(first.exit->x, 0.0);
}

TEST(FigureGeometry, LabelsKeepTheirOrderAndMoveOnlyAsFarAsNeeded)
{
    // Apart already: unchanged.
    EXPECT_EQ(SpreadLabels({30, 10, 50}, 10, 0, 100), (std::vector<double>{30, 10, 50}));
    // Two on one place: split evenly around it.
    EXPECT_EQ(SpreadLabels({50, 50}, 10, 0, 100), (std::vector<double>{45, 55}));
    // A cluster against the lower bound is pushed up from it.
    const std::vector<double> low = SpreadLabels({0, 1, 2}, 10, 0, 100);
    // Centred on their mean of 1 the labels would stand at -9, 1 and 11; the whole group shifts up
    // by 9.
    EXPECT_EQ(low, (std::vector<double>{0, 10, 20}));
    // A cluster that meets a neighbour merges with it.
    const std::vector<double> merged = SpreadLabels({40, 44, 48, 90}, 10, 0, 100);
    // Spreading 40 and 44 alone gives 37 and 47, which is too close to 48; the three together
    // centre on their mean, 44.
    EXPECT_DOUBLE_EQ(merged[0], 34);
    EXPECT_DOUBLE_EQ(merged[1], 44);
    EXPECT_DOUBLE_EQ(merged[2], 54);
    EXPECT_DOUBLE_EQ(merged[3], 90);
    // More than fit: evenly over the whole range, in order.
    EXPECT_EQ(SpreadLabels({5, 1, 3}, 60, 0, 100), (std::vector<double>{100, 0, 50}));
    for (const std::vector<double>& wanted : {std::vector<double>{3, 3, 3, 3, 97, 98}, std::vector<double>{50, 49, 51, 52}}) {
        std::vector<double> placed = SpreadLabels(wanted, 8, 0, 100);
        // Positions come back in the order of the wanted ones, which need not be ascending, so
        // they are sorted before neighbours are compared.
        std::sort(placed.begin(), placed.end());
        for (size_t k = 1; k < placed.size(); ++k)
            EXPECT_GE(placed[k] - placed[k - 1], 8 - 1e-9);
        EXPECT_GE(placed.front(), 0);
        EXPECT_LE(placed.back(), 100);
    }
}

TEST(FigureGeometry, TheSafeAreaIsBoundedByCurrentPowerAndVoltage)
{
    const SafeArea area{0.5, 0.6, 40.0, false};
    EXPECT_DOUBLE_EQ(AllowedCurrent(area, 0.0), 0.6);
    // The corner, about 0.833 V, where 0.5 W / V equals the 0.6 A limit. Below it the current
    // limit rules, which also covers 0 V, where the quotient has no finite value.
    EXPECT_DOUBLE_EQ(AllowedCurrent(area, 0.5 / 0.6), 0.6);
    EXPECT_DOUBLE_EQ(AllowedCurrent(area, 10.0), 0.05);
    EXPECT_DOUBLE_EQ(AllowedCurrent(area, 40.5), 0.0);
    EXPECT_TRUE(std::isinf(AllowedCurrent(SafeArea{}, 3.0)));

    // 45 and 0.8 both lie beyond the ratings, so the ends of the edge must come from the ratings
    // themselves.
    const std::vector<XY> edge = SafeAreaEdge(area, 45.0, 0.8, 100);
    ASSERT_FALSE(edge.empty());
    EXPECT_DOUBLE_EQ(edge.front().y, 0.6);
    EXPECT_DOUBLE_EQ(edge.back().x, 40.0);
    // The corner of the current limit and the hyperbola is on the edge.
    EXPECT_TRUE(std::any_of(edge.begin(), edge.end(), [](const XY& p) { return std::fabs(p.x - 0.5 / 0.6) < 1e-12; }));
    for (size_t k = 1; k < edge.size(); ++k)
        EXPECT_LE(edge[k].y, edge[k - 1].y + 1e-15);

    const std::vector<XY> hyperbola = PowerHyperbola(0.5, 40.0, 0.6, 50);
    ASSERT_EQ(hyperbola.size(), 51u);
    EXPECT_NEAR(hyperbola.front().y, 0.6, 1e-12);
    EXPECT_NEAR(hyperbola.back().x, 40.0, 1e-9);
    for (const XY& p : hyperbola)
        EXPECT_NEAR(p.x * p.y, 0.5, 1e-12);
    EXPECT_TRUE(PowerHyperbola(0.0, 40.0, 0.6, 50).empty());
    // Even the far corner, 40 V at 0.6 A, is only 24 W, so 50 W is never reached.
    EXPECT_TRUE(PowerHyperbola(50.0, 40.0, 0.6, 50).empty());  // the whole chart is inside
}

TEST(FigureGeometry, ABandEnvelopsTheNominalAndEveryRun)
{
    TemperatureSeries series;
    auto run = [](double gain) {
        SweepRun r;
        SweepCurve c;
        c.ibSet = 1e-3;
        for (int k = 0; k < 4; ++k)
            c.points.push_back({double(k), gain * k, 0.7});
        r.curves.push_back(c);
        r.typical.push_back({1e-3, gain, 0.7 * gain});
        return r;
    };
    series.nominal = run(1.0);
    series.spread = {run(0.9), run(1.2), run(1.05)};
    // The shortened run has neither the lowest nor the highest gain; the band must keep its fourth
    // point, with limits 0.9 * 3 and 1.2 * 3 from the other runs.
    series.spread[2].curves[0].points.pop_back();  // a run that stopped early
    const Band band = OutputBand(series, 0);
    ASSERT_EQ(band.x.size(), 4u);
    EXPECT_DOUBLE_EQ(band.lower[3], 2.7);
    EXPECT_DOUBLE_EQ(band.upper[3], 3.6);
    EXPECT_DOUBLE_EQ(band.lower[0], 0.0);
    const Band transfer = TransferBand(series);
    ASSERT_EQ(transfer.x.size(), 1u);
    EXPECT_DOUBLE_EQ(transfer.lower[0], 0.9);
    EXPECT_DOUBLE_EQ(transfer.upper[0], 1.2);
    EXPECT_DOUBLE_EQ(InputBand(series).upper[0], 0.7 * 1.2);
    // The series has only curve 0; an index past the end gives an empty band.
    EXPECT_TRUE(OutputBand(series, 1).x.empty());
}

TEST(FigureGeometry, TheEnvelopeOfASpreadGivesTheBandsOfAllItsRuns)
{
    // Gain and Vbe vary independently: the run with the highest gain, 1.3, has the lowest Vbe,
    // 0.66. An envelope that kept whole runs instead of the extremes of each quantity would fail
    // here.
    auto run = [](double gain, double vbe) {
        SweepRun r;
        for (int k = 0; k < 3; ++k) {
            SweepCurve c{1e-3 * k, {}};
            for (int m = 0; m < 5; ++m)
                c.points.push_back({double(m), gain * k * m, vbe + 0.01 * m});
            r.curves.push_back(c);
            r.typical.push_back({1e-3 * k, gain * k, vbe});
        }
        return r;
    };
    TemperatureSeries all, folded;
    all.nominal = folded.nominal = run(1.0, 0.7);
    SpreadEnvelope envelope;
    for (const auto& [gain, vbe] : {std::pair{0.9, 0.71}, std::pair{1.3, 0.66}, std::pair{1.1, 0.72}}) {
        all.spread.push_back(run(gain, vbe));
        envelope.Add(all.spread.back());
    }
    EXPECT_EQ(envelope.Count(), 3);
    folded.spread = envelope.Runs();
    // Three sweeps were added, and `Count()` still says so, but two runs are enough to carry the
    // limits.
    ASSERT_EQ(folded.spread.size(), 2u);
    // Compared exactly, without a tolerance: folding must hand on the extreme values unaltered.
    auto same = [](const Band& a, const Band& b) {
        return a.x == b.x && a.lower == b.lower && a.upper == b.upper;
    };
    for (size_t k = 0; k < 3; ++k)
        EXPECT_TRUE(same(OutputBand(all, k), OutputBand(folded, k))) << k;
    EXPECT_TRUE(same(TransferBand(all), TransferBand(folded)));
    EXPECT_TRUE(same(InputBand(all), InputBand(folded)));
    EXPECT_DOUBLE_EQ(OutputBand(folded, 2).upper[4], 1.3 * 2 * 4);
    // With nothing added there are no runs.
    EXPECT_TRUE(SpreadEnvelope().Runs().empty());
}

}  // namespace
