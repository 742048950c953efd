// The whole measurement on sample transistors of examples/DBTrans.xml: the
// bench circuit built as the window builds it, the defaults of its activation,
// the real model, kp17 and quorvis.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "model/TransistorFields.h"
#include "plugin/ModuleState.h"
#include "platform/Text.h"
#include "testbench/ImportValues.h"
#include "testbench/Sweep.h"
#include "testbench/TestBench.h"
#include "testbench/Topology.h"
#include "tests/solver/BenchFixture.h"

namespace {

using qimtra::PointTrace;
using solvertest::RecordingSink;

struct Sample {
    int record;
    const char* name;
    int type;
};

class TransistorSweep : public ::testing::TestWithParam<Sample> {
protected:
    void SetUp() override
    {
        folder_ = qimtest::TemporaryDatabaseFolder();
        started.host.SetDatabaseFolder(folder_);
        ASSERT_TRUE(qimtra::ImportRecord(GetParam().record));
        ASSERT_EQ(platform::ToUtf8(qimtra::State().NomTr), GetParam().name);
        ASSERT_EQ(qimtra::State().TypeTr, GetParam().type);
        ASSERT_TRUE(qimtra::BuildTestCircuit(bench, started.host.owner.Handle(), &started.host.table,
                                             &started.host.parameters, GetParam().record, 9));
        defaults = qimtra::ComputeDefaults(bench.DptTest);
        qimtra::ApplySettings(bench, defaults.settings);
    }
    void TearDown() override
    {
        qimtra::ReleaseTestCircuit(bench);
        std::filesystem::remove_all(folder_);
    }

    solvertest::StartedHost started;
    qimtra::TestBenchState bench;
    qimtra::BenchDefaults defaults{};
    std::string folder_;
};

TEST_P(TransistorSweep, CircuitAsTheBenchBuildsIt)
{
    EXPECT_EQ(bench.NbCompoTest, 3);
    EXPECT_EQ(bench.LigneTest, 12);
    EXPECT_EQ(bench.DptTest[24], 0.0);
    EXPECT_EQ(bench.RTest[5].RDonne[9], GetParam().type);
    const int ranks[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    for (int s = 0; s < 13; ++s)
        EXPECT_EQ(bench.RTest[s].RangCompo, ranks[s]);
    TBlockPar block{};
    qimtra::CircuitTopology topo;
    const qimtra::TopologyOutcome out =
        qimtra::BuildTopology(bench.RTest, bench.LigneTest, started.host.table, block, topo, u"");
    ASSERT_TRUE(out.ok) << solvertest::Utf8(out.s1);
    const int(&nodes)[13][2] = GetParam().type == 1 ? solvertest::NodesNpn : solvertest::NodesPnp;
    for (int s = 0; s < 13; ++s)
        for (int p = 0; p < 2; ++p)
            EXPECT_EQ(block.Gest[s].Sommet[p], nodes[s][p]) << "line " << s << " pin " << p;
    qimtra::ReleaseTopology(block, topo);
}

TEST_P(TransistorSweep, DefaultSweepConvergesAndLooksLikeATransistor)
{
    RecordingSink sink;
    const qimtra::MeasureSummary summary =
        qimtra::RunMeasurement(bench, &started.host.table, &started.host.parameters, sink);
    ASSERT_TRUE(summary.completed) << (sink.texts.empty() ? "" : solvertest::Utf8(sink.texts.back()));
    EXPECT_TRUE(sink.errors.empty());
    EXPECT_EQ(sink.texts.size(), 1u);
    // Ib = 0, PasIb, 2 PasIb, ... while at most Ib Max: the last curve lies
    // within one step below Ib Max, and the curves are counted one per Ib.
    const qimtra::BenchSettings& s = bench.settings;
    ASSERT_FALSE(sink.points.empty());
    const double lastIb = sink.points.back().ibSet;
    EXPECT_LE(lastIb, s.IbMaxi);
    EXPECT_GT(lastIb + s.PasIb, s.IbMaxi) << "the curve of the next base current is missing";
    EXPECT_EQ(summary.curves, sink.points.back().curve + 1);
    EXPECT_GE(summary.curves, 20);
    const double betaF = bench.DptTest[43];
    const double limit = std::ceil(started.host.parameters[3]);
    std::vector<double> typicalIc;
    int32_t most = 0;
    for (const PointTrace& p : sink.points) {
        ASSERT_LE(p.iterations, limit);
        most = std::max(most, p.iterations);
        if (p.typical)
            typicalIc.push_back(p.ic);
        if (p.vce == 0.0 && p.ibSet > 0) {
            EXPECT_LT(p.ic, 0.1 * betaF * p.ibSet) << "curve " << p.curve;
        }
    }
    RecordProperty("most_newton_iterations", most);
    RecordProperty("mean_newton_iterations", std::to_string(static_cast<double>(summary.newtonCalls) / summary.points));
    // One typical point per curve; Ic rises with Ib there.
    ASSERT_EQ(typicalIc.size(), static_cast<size_t>(summary.curves));
    for (size_t k = 1; k < typicalIc.size(); ++k)
        EXPECT_GT(typicalIc[k], typicalIc[k - 1]) << "curve " << k;
    // The first curve (a twentieth of the full-scale Ib) has a gain near BetaF: at
    // most BetaF, and at least 40 % of it, the rest taken by the base-emitter
    // leakage and the base charge at the currents of the parts' datasheets.
    const PointTrace* first = nullptr;
    for (const PointTrace& p : sink.points)
        if (p.curve == 1 && p.typical)
            first = &p;
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->ic / (betaF * first->ibSet), 0.4);
    EXPECT_LT(first->ic / (betaF * first->ibSet), 1.05);
    EXPECT_GT(first->vbe, 0.45);
    EXPECT_LT(first->vbe, 0.9);
    ASSERT_EQ(sink.hyperboles.size(), 1u);
    EXPECT_EQ(sink.hyperboles[0].empty(), bench.DptTest[35] == 0.0);
}

TEST_P(TransistorSweep, AtLowCurrentIcIsBetaFTimesIb)
{
    // Base currents a thousandth of the full scale: far below the knee, and at
    // 1 V far below the Early voltages. The gain is BetaF less what the
    // base-emitter leakage and the base charge take there, which the parts'
    // datasheets need (their gains fall at microamperes): between 40 % and 105 %.
    bench.settings.PasIb = defaults.settings.IbMaxi / 1000;
    bench.settings.IbMaxi = 2.5 * bench.settings.PasIb;
    RecordingSink sink;
    ASSERT_TRUE(qimtra::RunMeasurement(bench, &started.host.table, &started.host.parameters, sink).completed);
    const double betaF = bench.DptTest[43];
    int checked = 0;
    for (const PointTrace& p : sink.points)
        if (p.typical && p.ibSet > 0) {
            EXPECT_GT(p.ic / (betaF * p.ibSet), 0.4) << "Ic " << p.ic << " Ib " << p.ibSet << " BetaF " << betaF;
            EXPECT_LT(p.ic / (betaF * p.ibSet), 1.05) << "Ic " << p.ic << " Ib " << p.ibSet << " BetaF " << betaF;
            ++checked;
        }
    EXPECT_EQ(checked, 2);
}

// Vbe at the typical Vce where Ic is 1 mA, interpolated in ln Ic between the
// curves around it; NaN when the curves do not bracket it.
double VbeAtOneMilliampere(const std::vector<PointTrace>& points)
{
    const PointTrace* below = nullptr;
    for (const PointTrace& p : points) {
        if (!p.typical || p.ic <= 0)
            continue;
        if (p.ic < 1e-3) {
            below = &p;
        } else if (below != nullptr) {
            const double t = std::log(1e-3 / below->ic) / std::log(p.ic / below->ic);
            return below->vbe + t * (p.vbe - below->vbe);
        }
    }
    return std::nan("");
}

TEST_P(TransistorSweep, VbeFallsAboutTwoMillivoltsPerKelvinAtConstantCollectorCurrent)
{
    // Curves from a quarter to three milliamperes of Ic.
    const double betaF = bench.DptTest[43];
    bench.settings.PasIb = 0.25e-3 / betaF;
    bench.settings.IbMaxi = 3e-3 / betaF;
    const double temperatures[] = {-40, 25, 125};
    double vbe[3];
    for (int k = 0; k < 3; ++k) {
        bench.settings.Tempe = temperatures[k];
        RecordingSink sink;
        ASSERT_TRUE(qimtra::RunMeasurement(bench, &started.host.table, &started.host.parameters, sink).completed)
            << temperatures[k];
        vbe[k] = VbeAtOneMilliampere(sink.points);
        ASSERT_TRUE(std::isfinite(vbe[k])) << temperatures[k];
    }
    for (int k = 0; k < 2; ++k) {
        const double slope_mV_per_K = (vbe[k + 1] - vbe[k]) / (temperatures[k + 1] - temperatures[k]) * 1e3;
        EXPECT_GT(slope_mV_per_K, -2.6) << temperatures[k] << " to " << temperatures[k + 1];
        EXPECT_LT(slope_mV_per_K, -1.3) << temperatures[k] << " to " << temperatures[k + 1];
    }
}

TEST_P(TransistorSweep, CollectorLeakageAtZeroBaseCurrentGrowsWithTemperature)
{
    double leakage[2];
    const double temperatures[] = {25, 125};
    for (int k = 0; k < 2; ++k) {
        bench.settings.Tempe = temperatures[k];
        bench.settings.IbMaxi = 0;  // the curve at Ib = 0 alone
        RecordingSink sink;
        ASSERT_TRUE(qimtra::RunMeasurement(bench, &started.host.table, &started.host.parameters, sink).completed);
        leakage[k] = 0;
        for (const PointTrace& p : sink.points)
            if (p.typical)
                leakage[k] = p.ic;
        ASSERT_GT(leakage[k], 0.0) << temperatures[k];
    }
    EXPECT_GT(leakage[1], 100 * leakage[0]) << leakage[0] << " A at 25 degC, " << leakage[1] << " A at 125 degC";
}

// The bench's transistor has no thermal resistance, and its end-of-point
// calls then change nothing the bench reads; one given a thermal resistance
// heats up point by point (Ta + P Rth at each point's end): at a fixed base
// current its Vbe falls by about 2 mV per kelvin.
TEST_P(TransistorSweep, AThermalResistanceHeatsTheTransistorPointByPoint)
{
    const double betaF = bench.DptTest[43];
    const double ic = 0.1 * defaults.settings.IcMaxi;
    bench.settings.PasIb = ic / betaF;
    bench.settings.IbMaxi = bench.settings.PasIb;  // Ib = 0 and one curve
    bench.settings.VceMaxi = 5;
    double vbe[2] = {0, 0};
    for (int heated = 0; heated < 2; ++heated) {
        // About 20 K at the end of the curve.
        bench.DptTest[qimtra::Field::RTh] = heated != 0 ? 20.0 / (ic * 5.0) : 0.0;
        RecordingSink sink;
        ASSERT_TRUE(qimtra::RunMeasurement(bench, &started.host.table, &started.host.parameters, sink).completed)
            << (heated != 0 ? "heated" : "isothermal");
        ASSERT_FALSE(sink.points.empty());
        vbe[heated] = sink.points.back().vbe;
    }
    bench.DptTest[qimtra::Field::RTh] = 0.0;
    EXPECT_LT(vbe[1], vbe[0] - 0.01) << "Vbe " << vbe[0] << " V isothermal, " << vbe[1] << " V heated";
}

TEST_P(TransistorSweep, DefaultSweepConvergesFromMinus55To150Celsius)
{
    for (double temperature : {-55.0, 25.0, 150.0}) {
        bench.settings.Tempe = temperature;
        RecordingSink sink;
        const qimtra::MeasureSummary summary =
            qimtra::RunMeasurement(bench, &started.host.table, &started.host.parameters, sink);
        EXPECT_TRUE(summary.completed) << temperature << " degC: "
                                       << (sink.texts.empty() ? "" : solvertest::Utf8(sink.texts.back()));
        EXPECT_TRUE(sink.errors.empty()) << temperature;
        EXPECT_GE(summary.curves, 20) << temperature;
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, TransistorSweep,
                         ::testing::Values(Sample{1, "2N2222A", 1}, Sample{2, "BC547B", 1}, Sample{3, "2N3904", 1},
                                           Sample{4, "2N2907A", 2}, Sample{5, "BC557B", 2}, Sample{6, "2N3906", 2},
                                           Sample{7, "2N3055", 1}, Sample{8, "MJE13005", 1}, Sample{9, "BD139", 1},
                                           Sample{10, "BD140", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
