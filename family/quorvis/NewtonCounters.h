// The solver's counters (QuorvisCounters): each thread counts in a block of
// its own, and a registry adds up the live blocks and those of ended threads.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "contract/MathExports.h"

namespace quorvis::newton {

// What one Newton call counted, published once at its end.
struct Counts {
    uint64_t evaluations = 0, jacobians = 0, fullPasses = 0, limited = 0, singular = 0, failures = 0,
             converged = 0, predicted = 0;
};

// The counters of QuorvisCounterBlock in its order.
enum Counter : size_t {
    kIterations, kPoints, kConverged, kEvaluations, kJacobians, kFullPasses, kLimited, kSingular, kFailures,
    kFuncCalls, kPredicted, kCounterCount
};
static_assert(sizeof(QuorvisCounterBlock) == kCounterCount * sizeof(uint64_t));


// Each thread counts in its own block, written by that thread alone (a load
// and a store, no locked instruction on the hot path); a reader adds up the
// live blocks and those of the threads that have ended. A reset moves the
// baseline instead of writing into other threads' blocks.
struct ThreadCounters {
    std::array<std::atomic<uint64_t>, kCounterCount> value{};
    ThreadCounters* previous = nullptr;  // the registry's list of live blocks
    ThreadCounters* next = nullptr;
    ThreadCounters();
    ~ThreadCounters();
    ThreadCounters(const ThreadCounters&) = delete;
    ThreadCounters& operator=(const ThreadCounters&) = delete;
    void Add(Counter c, uint64_t n)
    {
        if (n != 0)
            value[c].store(value[c].load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }
};


// Holds no heap memory (the live blocks are linked through themselves), so
// that nothing looks lost when the library is unloaded.
struct CounterRegistry {
    std::mutex mutex;
    ThreadCounters* live = nullptr;
    std::array<uint64_t, kCounterCount> ended{}, baseline{};

    std::array<uint64_t, kCounterCount> Total() const  // under the mutex
    {
        std::array<uint64_t, kCounterCount> sum = ended;
        for (const ThreadCounters* t = live; t != nullptr; t = t->next)
            for (size_t c = 0; c < kCounterCount; ++c)
                sum[c] += t->value[c].load(std::memory_order_relaxed);
        return sum;
    }
};


// Made in static storage and never destroyed: threads may end after the
// static objects are gone.
CounterRegistry& Registry();

// Adds one call's counts to the thread's block.
void Publish(ThreadCounters& out, const Counts& counts);

}  // namespace quorvis::newton
