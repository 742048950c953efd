// The test bench's whole default sweep of a sample NPN (2N2222A, 20 curves of
// 330 points, the settings of `qimhost curves`) on the real model, kp17 and quorvis, with the math
// mutex taken around every Newton and FuncCompo call as the measurement does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <limits>

#include "family/quorvis/Quorvis.h"
#include "contract/PluginExports.h"
#include "testbench/HostSettings.h"
#include "testbench/ImportValues.h"
#include "testbench/Sweep.h"
#include "testbench/TestBench.h"
#include "tests/support/HostHarness.h"

namespace {

// Takes the window's place as receiver of the sweep's output: it counts points and texts and draws
// nothing, so the timing holds the computation and hardly any output cost.
class CountingSink : public qimtra::MeasureSink {
public:
    int64_t points = 0;
    int64_t texts = 0;
    void TracePoint(const qimtra::PointTrace&) override { ++points; }
    void TraceHyperbole(const std::vector<qimtra::HyperbolePoint>&) override {}
    void EnvoiTexte(const std::u16string&) override { ++texts; }
    // Lets every sweep run to its end unless the solver itself gives up.
    bool TerminationRequested() override { return false; }
    void SendNumberedError(qimtra::Erreur) override { ++texts; }
};

// The settings `qimhost curves` takes for the record (the window's defaults as
// the window shows them), with `scale` times as many curves: the Ib step
// divided by `scale` and Ib max at the last of the curves, so that the sweep
// has `scale` times the points of the default one.
qimtra::BenchSettings CurvesSettings(const qimtra::TestBenchState& bench, int scale)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QimCurvesSettings asked{0, nan, nan, nan, nan, nan, nan};
    qimtra::BenchSettings s = qimtra::SettingsOrDefaults(asked, qimtra::ComputeDefaults(bench.DptTest).settings);
    if (scale > 1) {
        int64_t curves = 0;
        for (double ib = 0.0; ib <= s.IbMaxi; ib += s.PasIb)
            ++curves;
        s.PasIb /= scale;
        s.IbMaxi = s.PasIb * (static_cast<double>(curves * scale) - 0.5);
    }
    return s;
}

// Sweeps of one record with the settings of `qimhost curves`: range(0) the
// record, range(1) the scale of the points.
void Sweeps(benchmark::State& state)
{
    qimtest::HostHarness host;
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    const std::string folder = qimtest::TemporaryDatabaseFolder();
    host.SetDatabaseFolder(folder);
    const int record = static_cast<int>(state.range(0));
    qimtra::TestBenchState bench;
    if (!qimtra::ImportRecord(record) ||
        !qimtra::BuildTestCircuit(bench, host.owner.Handle(), &host.table, &host.parameters, record, 9)) {
        state.SkipWithError("the test circuit could not be built");
        return;
    }
    qimtra::ApplySettings(bench, CurvesSettings(bench, static_cast<int>(state.range(1))));
    using CountersFn = void(QuorvisCounterBlock*, bool);
    auto* counters = platform::FindEntryAs<CountersFn>(host.Handle(u"quorvis.dll"), "QuorvisCounters");
    QuorvisCounterBlock before{}, after{};
    int64_t points = 0, runs = 0, curves = 0;
    bool failed = false;
    if (counters != nullptr)
        counters(&before, false);
    for (auto _ : state) {
        CountingSink sink;
        const qimtra::MeasureSummary summary = qimtra::RunMeasurement(bench, &host.table, &host.parameters, sink);
        failed = failed || !summary.completed;
        points += sink.points;
        curves += summary.curves;
        ++runs;
    }
    if (counters != nullptr)
        counters(&after, false);
    if (failed)
        state.SkipWithError("a point did not converge");
    const double p = static_cast<double>(points);
    state.counters["points"] = p / static_cast<double>(runs);
    state.counters["curves"] = static_cast<double>(curves) / static_cast<double>(runs);
    if (points > 0 && counters != nullptr) {
        state.counters["newton/point"] = static_cast<double>(after.Iterations - before.Iterations) / p;
        // Every CalCompo call: Newton's evaluations and one per FuncCompo.
        state.counters["calcompo/point"] =
            static_cast<double>((after.Evaluations - before.Evaluations) + (after.FuncCalls - before.FuncCalls)) / p;
        state.counters["jacobians/point"] = static_cast<double>(after.Jacobians - before.Jacobians) / p;
        state.counters["funccompo/point"] = static_cast<double>(after.FuncCalls - before.FuncCalls) / p;
    }
    qimtra::ReleaseTestCircuit(bench);
    std::filesystem::remove_all(folder);
}

// The sweep repeated on the warm process.
void BM_DefaultSweep(benchmark::State& state) { Sweeps(state); }
// The first sweep of the process, timed once, as one `qimhost curves` process runs it.
void BM_ColdSweep(benchmark::State& state) { Sweeps(state); }

}  // namespace

// Record 1 is the 2N2222A NPN, record 4 the 2N2907A PNP; the scale 1.
BENCHMARK(BM_DefaultSweep)->Args({1, 1})->Args({4, 1})->Unit(benchmark::kMillisecond);
// One sweep per process (bench/peer_bench.py runs each in a process of its
// own): 1, 10, 50 and 100 times the points of the default sweep.
BENCHMARK(BM_ColdSweep)
    ->Args({1, 1})->Args({1, 10})->Args({1, 50})->Args({1, 100})->Args({4, 1})
    ->Iterations(1)->Unit(benchmark::kMillisecond);
