// The measurement sweep on the stand-in circuit (kp17 generators and resistor
// lines in the transistor's places), solved by the real math library.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include <Eigen/Dense>

#include "contract/SharedArray.h"
#include "plugin/ModuleState.h"
#include "testbench/Sweep.h"
#include "tests/solver/BenchFixture.h"
#include "platform/Program.h"

namespace {

using qimtra::PointTrace;
using solvertest::RecordingSink;
using solvertest::StartedHost;

void ExpectPowerCurve(const std::vector<qimtra::HyperbolePoint>& points, double P, double Ic, double Vce);

class SweepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bench.TypeTr = 1;
        solvertest::BuildStandInCircuit(bench, started.host, 1);
        bench.settings.Tempe = 25;
        bench.settings.VceMaxi = 3.29;  // a step of 0.01 V
        bench.settings.IcMaxi = 2e-3;
        bench.settings.PasIb = 1e-4;
        bench.settings.IbMaxi = 2.5e-4;
        bench.settings.VceTyp = 1.005;
    }
    void TearDown() override
    {
        qimtra::ReleaseTestCircuit(bench);
    }
    qimtra::MeasureSummary Run() { return qimtra::RunMeasurement(bench, &started.host.table, &started.host.parameters, sink); }

    // The grid voltages of one curve: k Vce Max / 329 for k = 0 to 329, the
    // 330 points of a sum that lands on Vce Max (3.29 V in steps of 0.01 V does).
    static std::vector<double> Grid()
    {
        std::vector<double> v;
        for (int k = 0; k <= 329; ++k)
            v.push_back(k * 3.29 / 329);
        return v;
    }
    // The sweep sums its steps: each grid voltage within the rounding of 330 sums.
    static constexpr double kGridRounding = 1e-12;

    StartedHost started;
    qimtra::TestBenchState bench;
    RecordingSink sink;
};

TEST_F(SweepTest, CurvesPointsAndTheExtraTypicalPoint)
{
    const qimtra::MeasureSummary summary = Run();
    EXPECT_TRUE(summary.completed);
    EXPECT_TRUE(sink.errors.empty());
    ASSERT_EQ(sink.texts.size(), 1u);  // the start line only
    EXPECT_NE(sink.texts[0].find(u" Program start"), std::u16string::npos);
    EXPECT_EQ(summary.curves, 3);  // Ib = 0, 1e-4, 2e-4
    const std::vector<double> grid = Grid();
    for (int curve = 0; curve < 3; ++curve) {
        const std::vector<PointTrace> points = sink.Curve(curve);
        ASSERT_EQ(points.size(), grid.size() + 1) << "curve " << curve;
        // 0, d, ..., 100 d, then VceTyp, then 101 d, ...
        for (size_t k = 0, g = 0; k < points.size(); ++k) {
            if (k == 101) {
                EXPECT_EQ(points[k].vce, bench.settings.VceTyp);
                EXPECT_TRUE(points[k].typical);
                continue;
            }
            EXPECT_NEAR(points[k].vce, grid[g], kGridRounding) << "point " << k;
            EXPECT_FALSE(points[k].typical);
            ++g;
        }
        EXPECT_NEAR(points[0].ibSet, curve * 1e-4, 1e-18);
        for (const PointTrace& p : points) {
            // The parallel 100 Mohm takes Vbe / 1e8 of the source current.
            EXPECT_NEAR(p.ib, std::fabs(p.ibSet - p.vbe / 1e8), 1e-13);
            EXPECT_LE(p.iterations, 3);
        }
    }
    EXPECT_EQ(summary.points, static_cast<int64_t>(3 * (grid.size() + 1)));
    ASSERT_EQ(sink.hyperboles.size(), 1u);
    EXPECT_TRUE(sink.hyperboles[0].empty());  // Dpt[35] = 0
}

TEST_F(SweepTest, PixelsAndSegmentsFollowTheValues)
{
    Run();
    ASSERT_FALSE(sink.points.empty());
    int32_t j1 = 255, j2 = 0, j4 = 218, j3 = 0, j5 = 0;
    for (const PointTrace& p : sink.points) {
        const int32_t i5 = static_cast<int32_t>(std::nearbyint(p.vce * 329 / bench.settings.VceMaxi)) + 218;
        const int32_t i3 = std::max(0, 255 - static_cast<int32_t>(std::nearbyint(p.ic * 252 / bench.settings.IcMaxi)));
        const int32_t i4 = std::max(0, 218 - static_cast<int32_t>(std::nearbyint(p.ib * 132 / bench.settings.IbMaxi)));
        const int32_t i2 = std::clamp(static_cast<int32_t>(std::nearbyint(p.vbe * 200 / 1.6)), 0, 200);
        ASSERT_EQ(p.i5, i5);
        ASSERT_EQ(p.i3, i3);
        ASSERT_EQ(p.i4, i4);
        ASSERT_EQ(p.i2, i2);
        if (p.vce == 0) {
            j3 = i3;
            j5 = i5;
        }
        int k = 0;
        if (p.typical) {
            ASSERT_EQ(p.segmentCount, 3);
            const qimtra::Segment& aqua = p.segments[k++];
            EXPECT_EQ(aqua.image, qimtra::Image::BasTra);
            EXPECT_EQ(aqua.colour, 0xFFFF00u);
            EXPECT_EQ(std::vector<int32_t>({aqua.x0, aqua.y0, aqua.x1, aqua.y1}),
                      std::vector<int32_t>({j4, j2, i4, i2}));
            const qimtra::Segment& blue = p.segments[k++];
            EXPECT_EQ(blue.image, qimtra::Image::HautTra);
            EXPECT_EQ(blue.colour, 0xFF0000u);
            EXPECT_EQ(std::vector<int32_t>({blue.x0, blue.y0, blue.x1, blue.y1}),
                      std::vector<int32_t>({j4, j1, i4, i3}));
            j2 = i2;
            j1 = i3;
            j4 = i4;
        } else {
            ASSERT_EQ(p.segmentCount, 1);
        }
        const qimtra::Segment& red = p.segments[k];
        EXPECT_EQ(red.image, qimtra::Image::HautTra);
        EXPECT_EQ(red.colour, 0x0000FFu);
        EXPECT_EQ(std::vector<int32_t>({red.x0, red.y0, red.x1, red.y1}), std::vector<int32_t>({j5, j3, i5 + 1, i3}));
        j5 = i5;
        j3 = i3;
    }
}

// The stand-in circuit solved here by nodal analysis, apart from the math
// library: node 1 held at V by the source, Ib driven into the base (node 3),
// every other line a resistor between the nodes the circuit must give it.
struct LinearSolution {
    Eigen::Matrix<double, 7, 1> node;  // node voltages, ground first
    // Signed currents of the transistor's terminals (NPN places).
    double IntoCollector() const { return (node[2] - node[4]) / solvertest::StandIn[0]; }   // line 4
    double OutOfEmitter() const { return node[5] / solvertest::StandIn[2]; }                // line 6
    double IntoBase() const { return (node[3] - node[6]) / solvertest::StandIn[7]; }        // line 11
};

LinearSolution SolveStandInNpn(double V, double Ib)
{
    // Lines 1, 2 and 4 to 11 with their resistances: the series and parallel
    // resistances the bench sets, then the stand-in values.
    std::vector<std::pair<int, double>> resistors = {{1, 1.0}, {2, 1e8}};
    for (int k = 0; k < 8; ++k)
        resistors.emplace_back(4 + k, solvertest::StandIn[k]);
    // Unknowns: nodes 2 to 6 (ground is 0 V, node 1 is V).
    Eigen::Matrix<double, 5, 5> G = Eigen::Matrix<double, 5, 5>::Zero();
    Eigen::Matrix<double, 5, 1> rhs = Eigen::Matrix<double, 5, 1>::Zero();
    auto known = [&](int n) { return n == 0 ? 0.0 : V; };
    for (const auto& [line, ohms] : resistors) {
        const int a = solvertest::NodesNpn[line][0];
        const int b = solvertest::NodesNpn[line][1];
        const double g = 1.0 / ohms;
        for (auto [self, other] : {std::pair{a, b}, std::pair{b, a}}) {
            if (self < 2)
                continue;
            G(self - 2, self - 2) += g;
            if (other >= 2)
                G(self - 2, other - 2) -= g;
            else
                rhs[self - 2] += g * known(other);
        }
    }
    // The current source (line 3) drives Ib from its pin 0 through itself to pin 1.
    auto inject = [&](int n, double current) {
        if (n >= 2)
            rhs[n - 2] += current;
    };
    inject(solvertest::NodesNpn[3][0], -Ib);
    inject(solvertest::NodesNpn[3][1], Ib);
    LinearSolution s;
    s.node << 0.0, V, Eigen::Matrix<double, 5, 1>(G.fullPivLu().solve(rhs));
    return s;
}

TEST_F(SweepTest, LinearCircuitCurrentsAreThoseOfTheNetwork)
{
    started.host.parameters[5] = 1e-10;  // tight: the 1 ohm resistances turn volts into amperes
    Run();
    const std::vector<PointTrace> npn = sink.points;
    // Read as a PNP, the same circuit gives the current of line 6: the emitter's.
    bench.TypeTr = 2;
    sink = RecordingSink();
    Run();
    ASSERT_EQ(sink.points.size(), npn.size());
    int collectorOutflows = 0;
    for (size_t k = 0; k < npn.size(); ++k) {
        const LinearSolution s = SolveStandInNpn(npn[k].vce, npn[k].ibSet);
        const double tolerance = 1e-9 * (std::fabs(s.OutOfEmitter()) + 1e-6);
        ASSERT_NEAR(npn[k].ic, std::fabs(s.IntoCollector()), tolerance) << "point " << k;
        ASSERT_NEAR(npn[k].ib, std::fabs(s.IntoBase()), tolerance) << "point " << k;
        ASSERT_NEAR(npn[k].vbe, std::fabs(s.node[3]), 1e-9) << "point " << k;
        ASSERT_NEAR(sink.points[k].ic, std::fabs(s.OutOfEmitter()), tolerance) << "point " << k;
        // The network's own Kirchhoff law, with each current's orientation kept.
        ASSERT_NEAR(s.OutOfEmitter(), s.IntoCollector() + s.IntoBase(), 1e-15) << "point " << k;
        if (s.IntoCollector() < 0)
            ++collectorOutflows;
    }
    // Low Vce with a base current drives the collector current out of the
    // collector: both orientations occur, so both are checked above.
    EXPECT_GT(collectorOutflows, 0);
    EXPECT_LT(collectorOutflows, static_cast<int>(npn.size()));
    // At Vce = 0 and Ib = 0 nothing flows.
    EXPECT_NEAR(npn[0].ic, 0.0, 1e-15);
    EXPECT_GT(npn.back().ic, 0.0);
}

TEST_F(SweepTest, ABaseCurrentEqualToTheLargestIsTheLastCurve)
{
    // 0, 1e-4 and 2e-4 are sums without rounding: the third lands on Ib Max.
    bench.settings.IbMaxi = 2e-4;
    EXPECT_EQ(Run().curves, 3);
    EXPECT_EQ(sink.points.back().ibSet, 2e-4);
    sink = RecordingSink();
    bench.settings.IbMaxi = std::nextafter(2e-4, 0.0);
    EXPECT_EQ(Run().curves, 2);
    EXPECT_EQ(sink.points.back().ibSet, 1e-4);
}

TEST_F(SweepTest, StepLargerThanTheLargestIbGivesOneCurve)
{
    bench.settings.PasIb = 1e-3;
    bench.settings.IbMaxi = 5e-4;
    EXPECT_EQ(Run().curves, 1);
    EXPECT_EQ(sink.points.back().curve, 0);
    EXPECT_EQ(sink.points.back().ibSet, 0.0);
}

// Where the extra point at VceTyp goes: nowhere beyond the range, first at 0 V
// (a grid point itself), between the first two grid points inside the first
// step. Every curve keeps the whole grid besides it.
struct Placement {
    const char* name;
    double vceTyp;
    int extraPoints;   // points beyond the grid in each curve
    int typicalIndex;  // index of the typical point in each curve, -1 for none
};

class TypicalPlacement : public SweepTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(TypicalPlacement, EveryCurveHasTheGridAndTheTypicalPointInItsPlace)
{
    const Placement& c = GetParam();
    bench.settings.VceTyp = c.vceTyp;
    Run();
    const std::vector<double> grid = Grid();
    for (int curve = 0; curve < 3; ++curve) {
        SCOPED_TRACE(curve);
        const std::vector<PointTrace> points = sink.Curve(curve);
        ASSERT_EQ(points.size(), grid.size() + static_cast<size_t>(c.extraPoints));
        for (size_t k = 0; k < points.size(); ++k)
            EXPECT_EQ(points[k].typical, static_cast<int>(k) == c.typicalIndex) << k;
        if (c.typicalIndex < 0)
            continue;
        const PointTrace& typical = points[static_cast<size_t>(c.typicalIndex)];
        EXPECT_EQ(typical.vce, c.vceTyp);
        EXPECT_EQ(typical.segmentCount, 3);  // output, transfer and input curves
        // The grid goes on where it stood: the next point is the next grid point.
        const size_t next = static_cast<size_t>(c.typicalIndex) + 1;
        EXPECT_NEAR(points[next].vce, grid[next - static_cast<size_t>(c.extraPoints)], kGridRounding);
    }
}

INSTANTIATE_TEST_SUITE_P(VceTyp, TypicalPlacement,
                         ::testing::Values(Placement{"BeyondTheRange", 4.0, 0, -1}, Placement{"AtZero", 0.0, 0, 0},
                                           Placement{"InsideTheFirstStep", 0.004, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SweepTest, EmptyRangesEndInsteadOfSpinning)
{
    bench.settings.VceMaxi = 0.0;
    bench.settings.PasIb = 0.0;
    const qimtra::MeasureSummary summary = Run();
    EXPECT_TRUE(summary.completed);
    EXPECT_EQ(summary.curves, 1);
    EXPECT_EQ(sink.points.size(), 1u);
}

TEST_F(SweepTest, PowerCurveWhenTheDataBlockGivesAPower)
{
    bench.DptTest[35] = 1e-3;
    Run();
    ASSERT_EQ(sink.hyperboles.size(), 1u);
    ExpectPowerCurve(sink.hyperboles[0], 1e-3, 2e-3, 3.29);
}

// The power curve of a chart of full scales Ic and Vce: on every row (from
// the first whose current can reach the power, up to the top) the first
// column whose V I reaches P.
void ExpectPowerCurve(const std::vector<qimtra::HyperbolePoint>& points, double P, double Ic, double Vce)
{
    ASSERT_FALSE(points.empty());
    int32_t lastY = 256;
    for (const qimtra::HyperbolePoint& h : points) {
        EXPECT_LT(h.y, lastY);
        lastY = h.y;
        const double I = (255 - h.y) * Ic / 252;
        EXPECT_GE((h.x - 218) * Vce / 329 * I, P);
        if (h.x > 218) {
            EXPECT_LT((h.x - 219) * Vce / 329 * I, P);
        }
    }
    // Rows where even Vce Max does not reach the power have no point: I < P / Vce.
    const double rowsBelow = std::ceil(P / Vce * 252 / Ic);  // first row index (255 - y) that can reach it
    EXPECT_EQ(points.front().y, 255 - static_cast<int32_t>(rowsBelow));
    EXPECT_EQ(points.back().y, 0);
    EXPECT_EQ(points.size(), rowsBelow > 255 ? 0u : static_cast<size_t>(256 - rowsBelow));
}

TEST(HyperboleTest, FirstColumnAtOrAboveThePowerOnEveryRow)
{
    ExpectPowerCurve(qimtra::HyperbolePoints(0.51, 0.6, 15), 0.51, 0.6, 15);
    EXPECT_TRUE(qimtra::HyperbolePoints(0.0, 0.6, 15).empty());
}

TEST(RoundPixelTest, HalvesToEven)
{
    EXPECT_EQ(qimtra::RoundPixel(2.5), 2);
    EXPECT_EQ(qimtra::RoundPixel(3.5), 4);
    EXPECT_EQ(qimtra::RoundPixel(-0.5), 0);
    EXPECT_EQ(qimtra::RoundPixel(-1.5), -2);
    EXPECT_EQ(qimtra::RoundPixel(2.4999), 2);
    EXPECT_EQ(qimtra::RoundPixel(NAN), 0);
    EXPECT_GT(qimtra::RoundPixel(INFINITY), 1000000);
}

TEST(SweepLibrariesTest, NewtonThatNeverConvergesEndsWithErrorPoint)
{
    StartedHost started(solvertest::LibrariesWithMath(platform::SharedLibraryFile("solver_stubborn_quorvis")));
    qimtra::TestBenchState bench;
    solvertest::BuildStandInCircuit(bench, started.host, 1);
    bench.settings.VceMaxi = 3.29;
    bench.settings.IcMaxi = bench.settings.IbMaxi = bench.settings.PasIb = 1e-3;
    started.host.parameters[3] = 7.2;  // rounded up: 8 iterations
    using CallsFn = int64_t();
    auto* calls = platform::FindEntryAs<CallsFn>(started.host.Handle(u"quorvis.dll"), "NewtonCalls");
    ASSERT_NE(calls, nullptr);
    const int64_t before = calls();
    RecordingSink sink;
    const qimtra::MeasureSummary summary =
        qimtra::RunMeasurement(bench, &started.host.table, &started.host.parameters, sink);
    // The first point of a curve, tried once more with damped iterations, each
    // try within the limit (there is no point before it to step from).
    EXPECT_EQ(calls() - before, 2 * 8);
    EXPECT_FALSE(summary.completed);
    EXPECT_EQ(summary.unsolvedCurve, 0);  // what qimhost reports: where it stopped
    EXPECT_EQ(summary.unsolvedV, 0.0);
    EXPECT_TRUE(sink.points.empty());
    ASSERT_EQ(sink.texts.size(), 2u);
    EXPECT_EQ(sink.texts[1], u"! Error Point");
    EXPECT_TRUE(sink.hyperboles.empty());

    // A stop request after the third iteration ends the point there, silently.
    RecordingSink stopping;
    stopping.stopAfterChecks = 2;
    const int64_t again = calls();
    qimtra::RunMeasurement(bench, &started.host.table, &started.host.parameters, stopping);
    EXPECT_EQ(calls() - again, 3);
    EXPECT_EQ(stopping.texts.size(), 1u);
    EXPECT_TRUE(stopping.points.empty());

    // So does one during the retry, after the first try has failed: the
    // failure it found is not reported as the reason the measurement ended.
    RecordingSink stoppingRetry;
    stoppingRetry.stopAfterChecks = 10;
    const int64_t retried = calls();
    qimtra::RunMeasurement(bench, &started.host.table, &started.host.parameters, stoppingRetry);
    EXPECT_EQ(calls() - retried, 8 + 3);
    EXPECT_EQ(stoppingRetry.texts.size(), 1u);
    EXPECT_TRUE(stoppingRetry.points.empty());
    qimtra::ReleaseTestCircuit(bench);
}

TEST_F(SweepTest, StopRequestBeforeDrawingLeavesThePointUndrawn)
{
    // A point checks once after each iteration that did not converge and once
    // before it is drawn: as many checks as it took iterations.
    Run();
    ASSERT_GT(sink.points.size(), 5u);
    int64_t checks = 0;
    for (int k = 0; k < 4; ++k)
        checks += sink.points[static_cast<size_t>(k)].iterations;
    RecordingSink stopping;
    stopping.stopAfterChecks = checks;
    const qimtra::MeasureSummary summary =
        qimtra::RunMeasurement(bench, &started.host.table, &started.host.parameters, stopping);
    EXPECT_FALSE(summary.completed);
    EXPECT_EQ(stopping.points.size(), 4u);
    EXPECT_EQ(stopping.texts.size(), 1u);
    EXPECT_TRUE(stopping.hyperboles.empty());
}

struct MissingEntryCase {
    std::string file;
    qimtra::Erreur error;
};

class SweepMissingEntry : public ::testing::TestWithParam<MissingEntryCase> {};

TEST_P(SweepMissingEntry, EndsWithItsNumberedError)
{
    StartedHost started(solvertest::LibrariesWithMath(GetParam().file));
    qimtra::TestBenchState bench;
    solvertest::BuildStandInCircuit(bench, started.host, 1);
    bench.settings.VceMaxi = 3.29;
    bench.settings.IcMaxi = bench.settings.IbMaxi = bench.settings.PasIb = 1e-3;
    RecordingSink sink;
    qimtra::RunMeasurement(bench, &started.host.table, &started.host.parameters, sink);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0], GetParam().error);
    EXPECT_TRUE(sink.points.empty());
    qimtra::ReleaseTestCircuit(bench);
}

INSTANTIATE_TEST_SUITE_P(Entries, SweepMissingEntry,
                         ::testing::Values(MissingEntryCase{platform::SharedLibraryFile("fake_quorvis_no_MathLock"), qimtra::Erreur::MeasureMathLock},
                                           MissingEntryCase{platform::SharedLibraryFile("fake_quorvis_no_Newton"), qimtra::Erreur::MeasureNewton},
                                           MissingEntryCase{platform::SharedLibraryFile("fake_quorvis_no_FuncCompo"),
                                                            qimtra::Erreur::MeasureFuncCompo}));

}  // namespace

namespace {

// A line that starts with the date of the run: the day it began or, past
// midnight, the day it ended.
::testing::AssertionResult DatedLine(const std::u16string& line, const std::u16string& dayBefore,
                                     const std::u16string& rest)
{
    if (line == dayBefore + rest || line == qimtra::CurrentDate() + rest)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << solvertest::Utf8(line) << " is not the date followed by "
                                         << solvertest::Utf8(rest);
}

TEST(SweepIncompleteCircuit, EndsInTheTopologyWithItsLine)
{
    StartedHost started;
    RecordingSink sink;
    qimtra::TestBenchState bench;  // never built: no lines at all
    std::u16string day = qimtra::CurrentDate();
    qimtra::RunMeasurement(bench, &started.host.table, &started.host.parameters, sink);
    ASSERT_EQ(sink.texts.size(), 2u);
    EXPECT_TRUE(DatedLine(sink.texts[1], day, u"No compute component"));

    // A build stopped after the first generator: line 2 is still empty and the
    // generator's links name lines that are not there. Its two branches
    // span three nodes: no loop matrix can be had.
    solvertest::BuildStandInCircuit(bench, started.host, 1);
    for (int s = 2; s < 13; ++s)
        bench.RTest[s] = RComposant{};
    bench.LigneTest = 2;
    RecordingSink second;
    day = qimtra::CurrentDate();
    qimtra::RunMeasurement(bench, &started.host.table, &started.host.parameters, second);
    ASSERT_EQ(second.texts.size(), 2u);
    EXPECT_TRUE(DatedLine(second.texts[1], day, u" ! Error SetLength TC"));
    EXPECT_TRUE(second.errors.empty());

    // A line whose link is missing.
    solvertest::BuildStandInCircuit(bench, started.host, 1);
    bench.RTest[7].RBorne[1].LienType = 0;
    RecordingSink third;
    day = qimtra::CurrentDate();
    qimtra::RunMeasurement(bench, &started.host.table, &started.host.parameters, third);
    ASSERT_EQ(third.texts.size(), 2u);
    EXPECT_TRUE(DatedLine(third.texts[1], day, u"Missing connection"));
    EXPECT_TRUE(third.points.empty());
    qimtra::ReleaseTestCircuit(bench);
}

}  // namespace
