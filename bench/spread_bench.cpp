// The spread of a figure: 100 sweeps of the default job of the 2N2222A, each on
// a bench of its own whose transistor carries Bf and Is0 tolerances of 20 %,
// swept at once on 1 to 15 threads (SweepInParallel, as qimhost plot --spread
// 100 runs them). The benches are built before the timing; each iteration
// sweeps them all once.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "contract/PluginExports.h"
#include "testbench/ImportValues.h"
#include "testbench/ParallelSweeps.h"
#include "testbench/TestBench.h"
#include "tests/support/HostHarness.h"

namespace {

constexpr int kSweeps = 100;

void BM_Spread(benchmark::State& state)
{
    qimtest::HostHarness host;
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    const std::string folder = qimtest::TemporaryDatabaseFolder();
    host.SetDatabaseFolder(folder);
    if (!qimtra::ImportRecord(1)) {
        state.SkipWithError("record 1 could not be read");
        return;
    }
    struct Bench {
        qimtra::TestBenchState state;
        qimtra::SweepRecorder recorder;
    };
    std::vector<std::unique_ptr<Bench>> benches;
    for (int k = 0; k < kSweeps; ++k) {
        auto bench = std::make_unique<Bench>();
        const qimtra::BenchDispersion dispersion{{20, 20, 0, 0, 0}, qimtra::SpreadDraw(1, static_cast<uint32_t>(k))};
        if (!qimtra::BuildTestCircuit(bench->state, host.owner.Handle(), &host.table, &host.parameters, 1, 9,
                                      &dispersion)) {
            state.SkipWithError("a test circuit could not be built");
            return;
        }
        qimtra::ApplySettings(bench->state, qimtra::ComputeDefaults(bench->state.DptTest).settings);
        benches.push_back(std::move(bench));
    }
    const unsigned threads = static_cast<unsigned>(state.range(0));
    int64_t completed = 0;
    for (auto _ : state) {
        std::vector<qimtra::SweepJob> jobs;
        for (auto& b : benches) {
            b->recorder = qimtra::SweepRecorder();
            jobs.push_back({&b->state, &b->recorder});
        }
        qimtra::SweepInParallel(jobs, &host.table, &host.parameters, threads);
        for (auto& b : benches)
            completed += b->recorder.Run().completed ? 1 : 0;
    }
    if (completed != kSweeps * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("a sweep did not complete");
    state.counters["sweeps"] = kSweeps;
    benches.clear();
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_Spread)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
