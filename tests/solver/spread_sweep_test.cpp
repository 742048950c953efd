// Sweeps of several benches at once (the spread of a figure): each bench its
// own circuit with tolerances drawn from its own seeded generator. Whatever the
// number of threads, each sweep gives what it gives alone, bit for bit.
#include <gtest/gtest.h>

#include <memory>

#include "plugin/ModuleState.h"
#include "testbench/ImportValues.h"
#include "testbench/ParallelSweeps.h"
#include "testbench/TestBench.h"
#include "tests/solver/BenchFixture.h"

namespace {

using namespace qimtra;

class SpreadSweeps : public solvertest::SampleDatabaseTest {
protected:
    static constexpr int kSweeps = 6;

    void SetUp() override
    {
        SampleDatabaseTest::SetUp();
        ASSERT_TRUE(ImportRecord(1));
    }

    struct Bench {
        TestBenchState state;
        SweepRecorder recorder;
    };

    // kSweeps benches of record 1 with the tolerances below, sweep k drawing
    // from SpreadDraw(seed, k); a quarter of the default curves, to stay quick.
    std::vector<std::unique_ptr<Bench>> Build(uint64_t seed)
    {
        std::vector<std::unique_ptr<Bench>> benches;
        for (int k = 0; k < kSweeps; ++k) {
            auto bench = std::make_unique<Bench>();
            const BenchDispersion dispersion{{10, 20, 5, 5, 5}, SpreadDraw(seed, static_cast<uint32_t>(k))};
            EXPECT_TRUE(BuildTestCircuit(bench->state, started_.host.owner.Handle(), &started_.host.table,
                                         &started_.host.parameters, 1, 9, &dispersion));
            BenchSettings settings = ComputeDefaults(bench->state.DptTest).settings;
            settings.PasIb *= 4;
            ApplySettings(bench->state, settings);
            benches.push_back(std::move(bench));
        }
        return benches;
    }

    void Sweep(std::vector<std::unique_ptr<Bench>>& benches, unsigned threads)
    {
        std::vector<SweepJob> jobs;
        for (auto& b : benches)
            jobs.push_back({&b->state, &b->recorder});
        SweepInParallel(jobs, &started_.host.table, &started_.host.parameters, threads);
    }
};

bool Same(const SweepRun& a, const SweepRun& b)
{
    if (a.curves.size() != b.curves.size() || a.typical.size() != b.typical.size())
        return false;
    for (size_t k = 0; k < a.curves.size(); ++k) {
        if (a.curves[k].ibSet != b.curves[k].ibSet || a.curves[k].points.size() != b.curves[k].points.size())
            return false;
        for (size_t m = 0; m < a.curves[k].points.size(); ++m) {
            const CurvePoint &p = a.curves[k].points[m], &q = b.curves[k].points[m];
            if (p.vce != q.vce || p.ic != q.ic || p.vbe != q.vbe)
                return false;
        }
    }
    return true;
}

TEST_F(SpreadSweeps, EachSweepGivesWhatItGivesAloneWhateverTheThreads)
{
    auto alone = Build(42);
    Sweep(alone, 1);
    auto together = Build(42);
    Sweep(together, 4);
    for (int k = 0; k < kSweeps; ++k) {
        ASSERT_TRUE(alone[k]->recorder.Run().completed) << k;
        ASSERT_TRUE(together[k]->recorder.Run().completed) << k;
        EXPECT_GT(alone[k]->recorder.Run().curves.size(), 3u);
        EXPECT_TRUE(Same(alone[k]->recorder.Run(), together[k]->recorder.Run())) << "sweep " << k;
    }
    // The sweeps are different parts: their tolerances were drawn apart.
    EXPECT_FALSE(Same(alone[0]->recorder.Run(), alone[1]->recorder.Run()));
    // Another seed, other parts.
    auto other = Build(43);
    Sweep(other, 3);
    EXPECT_FALSE(Same(alone[0]->recorder.Run(), other[0]->recorder.Run()));
}

TEST_F(SpreadSweeps, TheEndOfEachSweepIsToldOneAtATime)
{
    auto benches = Build(5);
    std::vector<SweepJob> jobs;
    for (auto& b : benches)
        jobs.push_back({&b->state, &b->recorder});
    // Plain, unguarded counts: the calls must come one at a time (the race
    // detector run checks it), each job's once, after its sweep.
    std::vector<int> told(jobs.size(), 0);
    size_t calls = 0;
    SweepInParallel(jobs, &started_.host.table, &started_.host.parameters, 4, [&](size_t k) {
        ++told.at(k);
        ++calls;
        EXPECT_TRUE(benches[k]->recorder.Run().completed);
        benches[k]->recorder.Run().curves.clear();  // what a figure does: fold the run away
    });
    EXPECT_EQ(calls, jobs.size());
    EXPECT_EQ(told, std::vector<int>(jobs.size(), 1));
}

TEST_F(SpreadSweeps, TheSeededDrawsAreUniformAndRepeatable)
{
    const UniformDraw a = SpreadDraw(7, 3), b = SpreadDraw(7, 3), c = SpreadDraw(7, 4);
    double sum = 0;
    bool differs = false;
    for (int k = 0; k < 10000; ++k) {
        const double x = a();
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
        EXPECT_EQ(x, b());
        differs = differs || x != c();
        sum += x;
    }
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
    EXPECT_TRUE(differs);
}

}  // namespace
