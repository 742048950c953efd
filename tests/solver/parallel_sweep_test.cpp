// Each bench owns its circuit: two benches built one after the other sweep at
// once in two threads, point for point as each sweeps alone.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "testbench/ImportValues.h"
#include "testbench/Sweep.h"
#include "testbench/TestBench.h"
#include "tests/solver/BenchFixture.h"

namespace {

using solvertest::RecordingSink;

// The sample database in a folder of the test's own, removed at its end.
using ParallelBenches = solvertest::SampleDatabaseTest;

TEST_F(ParallelBenches, TwoBenchesSweepAtOnceAsEachSweepsAlone)
{
    qimtest::HostHarness& host = started_.host;

    const int records[2] = {1, 4};  // an NPN and a PNP of the sample database
    qimtra::TestBenchState benches[2];
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(qimtra::ImportRecord(records[k]));
        ASSERT_TRUE(qimtra::BuildTestCircuit(benches[k], host.owner.Handle(), &host.table, &host.parameters,
                                             records[k], 9));
        qimtra::BenchSettings s = qimtra::ComputeDefaults(benches[k].DptTest).settings;
        s.PasIb = s.IbMaxi / 2;  // three curves
        qimtra::ApplySettings(benches[k], s);
    }
    EXPECT_EQ(benches[0].TypeTr, 1);
    EXPECT_EQ(benches[1].TypeTr, 2);

    // Each run in a thread of its own, so that no run finds a solver workspace
    // another left behind.
    auto sweep = [&](int k, RecordingSink& sink) {
        return std::thread([&, k] { qimtra::RunMeasurement(benches[k], &host.table, &host.parameters, sink); });
    };
    RecordingSink alone[2];
    for (int k = 0; k < 2; ++k)
        sweep(k, alone[k]).join();
    RecordingSink together[2];
    std::thread first = sweep(0, together[0]);
    std::thread second = sweep(1, together[1]);
    first.join();
    second.join();

    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(records[k]);
        EXPECT_TRUE(alone[k].errors.empty());
        EXPECT_TRUE(together[k].errors.empty());
        ASSERT_GT(alone[k].points.size(), 600u);
        ASSERT_EQ(together[k].points.size(), alone[k].points.size());
        for (size_t p = 0; p < alone[k].points.size(); ++p) {
            const qimtra::PointTrace& a = alone[k].points[p];
            const qimtra::PointTrace& b = together[k].points[p];
            ASSERT_EQ(b.vce, a.vce) << p;
            ASSERT_EQ(b.ib, a.ib) << p;
            ASSERT_EQ(b.ic, a.ic) << p;
            ASSERT_EQ(b.vbe, a.vbe) << p;
        }
    }
    // The two transistors differ: the runs did not share a circuit.
    EXPECT_NE(alone[0].points.back().ic, alone[1].points.back().ic);
}

}  // namespace
