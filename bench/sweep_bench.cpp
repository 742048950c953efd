// The test bench's whole default sweep of a sample NPN (2N2222A, about 21
// curves of 330 points) on the real model, kp17 and quorvis, with the math
// mutex taken around every Newton and FuncCompo call as the measurement does.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "family/quorvis/Quorvis.h"
#include "contract/PluginExports.h"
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

// The steps build on each other: the database folder is set before the record is imported, the
// circuit is built from that record, and the default settings are computed from the built
// circuit's DptTest.
void BM_DefaultSweep(benchmark::State& state)
{
    qimtest::HostHarness host;
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    const std::string folder = qimtest::TemporaryDatabaseFolder();
    host.SetDatabaseFolder(folder);
    const int record = static_cast<int>(state.range(0));
    qimtra::TestBenchState bench;
    // The `||` stops at a failed import, so no circuit is built without its record.
    if (!qimtra::ImportRecord(record) ||
        !qimtra::BuildTestCircuit(bench, host.owner.Handle(), &host.table, &host.parameters, record, 9)) {
        state.SkipWithError("the test circuit could not be built");
        return;
    }
    const qimtra::BenchDefaults d = qimtra::ComputeDefaults(bench.DptTest);
    qimtra::ApplySettings(bench, d.settings);
    using CountersFn = void(QuorvisCounterBlock*, bool);
    // Looked up by name in the loaded library; when the entry is not found, the sweep is still
    // timed and the solver counters are left out.
    auto* counters = platform::FindEntryAs<CountersFn>(host.Handle(u"quorvis.dll"), "QuorvisCounters");
    QuorvisCounterBlock before{}, after{};
    int64_t points = 0, runs = 0, curves = 0;
    bool failed = false;
    // The counters are read before and after the loop and subtracted, so work done earlier in the
    // process does not enter the figures.
    if (counters != nullptr)
        counters(&before, false);
    for (auto _ : state) {
        // A new sink for each run, so its count can be added to the total as it stands.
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
    // Averages per run: three runs of 21 curves with 330 points give 20790 / 3 = 6930.
    state.counters["points"] = p / static_cast<double>(runs);
    state.counters["curves"] = static_cast<double>(curves) / static_cast<double>(runs);
    // The ratios below divide by the number of points, so a run without any reports none of them.
    if (points > 0 && counters != nullptr) {
        state.counters["newton/point"] = static_cast<double>(after.Iterations - before.Iterations) / p;
        // Every CalCompo call: Newton's evaluations and one per FuncCompo.
        state.counters["calcompo/point"] =
            static_cast<double>((after.Evaluations - before.Evaluations) + (after.FuncCalls - before.FuncCalls)) / p;
        state.counters["jacobians/point"] = static_cast<double>(after.Jacobians - before.Jacobians) / p;
        state.counters["funccompo/point"] = static_cast<double>(after.FuncCalls - before.FuncCalls) / p;
    }
    // Released while the host, whose table and parameters the circuit was built with, still
    // exists.
    qimtra::ReleaseTestCircuit(bench);
    std::filesystem::remove_all(folder);
}

}  // namespace

// Record 1 is the 2N2222A NPN, record 4 the 2N2907A PNP.
BENCHMARK(BM_DefaultSweep)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
