// CalCompo under load: eight solver threads at once, each on its own placed
// transistor of one shared circuit (the component and line arrays are shared
// and read by all, each thread writes only its own branches), a million calls
// each. Every thread's results must be bit for bit those of the same calls made
// by one thread alone. QIM_LOAD_CALLS sets the calls per thread (the sanitizer
// runs use fewer).
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "contract/SharedArray.h"
#include "contract/PluginExports.h"
#include "tests/reliability/LoadCircuit.h"

using namespace reltest;

TEST(CalCompoLoad, EightThreadsGiveTheSingleThreadedResults)
{
    PluginHost host;
    LoadCircuit circuit(host);
    ASSERT_TRUE(circuit.ok) << Joined(host.TakeLines());
    for (int t = 0; t < kThreads; ++t)
        ASSERT_EQ(circuit.OwnLines(t).size(), 5u) << "transistor " << t;
    const int64_t calls = CallsPerThread();

    std::vector<uint64_t> alone(kThreads);
    std::vector<int64_t> aloneFailures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        alone[t] = circuit.Run(t, calls, &aloneFailures[t]);
    // Guards that fail send lines to the message window; the voltages are chosen
    // so that none does, which keeps the host's window out of the race.
    ASSERT_EQ(host.TakeLines(), std::vector<std::string>{});
    for (int t = 0; t < kThreads; ++t)
        ASSERT_EQ(aloneFailures[t], 0) << "transistor " << t;

    std::vector<uint64_t> together(kThreads);
    std::vector<int64_t> togetherFailures(kThreads, 0);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Start together, so that the calls overlap.
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            together[t] = circuit.Run(t, calls, &togetherFailures[t]);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(together[t], alone[t]) << "transistor " << t << " after " << calls << " calls";
        EXPECT_EQ(togetherFailures[t], 0);
    }
    EXPECT_EQ(host.TakeLines(), std::vector<std::string>{});
    // The transistors differ, so equal digests are not an accident of the digest.
    for (int t = 1; t < kThreads; ++t)
        EXPECT_NE(alone[t], alone[0]);
}
