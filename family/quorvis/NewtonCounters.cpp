/*
 * Keeps solver counters per thread and combines them on request. A ThreadCounters object joins the
 * registry's list when constructed and leaves its values in the registry when destroyed, so counts
 * outlive their thread. The registry's mutex guards the list, the ended sums and the baseline.
 */
#include "family/quorvis/NewtonCounters.h"

#include <cstring>
#include <new>

#include "family/quorvis/Quorvis.h"

namespace quorvis {

namespace newton {

CounterRegistry& Registry()
{
    // Built in static storage and never destroyed, so a thread ending during program exit can
    // still lock the mutex.
    alignas(CounterRegistry) static unsigned char storage[sizeof(CounterRegistry)];
    static CounterRegistry* registry = new (storage) CounterRegistry;
    return *registry;
}

ThreadCounters::ThreadCounters()
{
    CounterRegistry& r = Registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    next = r.live;
    if (next != nullptr)
        next->previous = this;
    r.live = this;
}

ThreadCounters::~ThreadCounters()
{
    CounterRegistry& r = Registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    // Saving the values and unlinking share one lock, so no reader sees the thread half removed.
    for (size_t c = 0; c < kCounterCount; ++c)
        r.ended[c] += value[c].load(std::memory_order_relaxed);
    (previous != nullptr ? previous->next : r.live) = next;
    if (next != nullptr)
        next->previous = previous;
}

void Publish(ThreadCounters& out, const Counts& counts)
{
    out.Add(kEvaluations, counts.evaluations);
    out.Add(kJacobians, counts.jacobians);
    out.Add(kFullPasses, counts.fullPasses);
    out.Add(kLimited, counts.limited);
    out.Add(kSingular, counts.singular);
    out.Add(kFailures, counts.failures);
    out.Add(kConverged, counts.converged);
    out.Add(kPredicted, counts.predicted);
}


}  // namespace newton

using namespace newton;

QuorvisCounterBlock ReadSolverCounters() noexcept
{
    std::array<uint64_t, kCounterCount> total{};
    try {
        CounterRegistry& r = Registry();
        const std::lock_guard<std::mutex> lock(r.mutex);
        total = r.Total();
        // A total of 120 over a baseline of 100 reads as 20.
        for (size_t c = 0; c < kCounterCount; ++c)
            total[c] -= r.baseline[c];
    } catch (...) {
        // A mutex that cannot be locked: nothing to read.
    }
    QuorvisCounterBlock out{};
    // Relies on the block's fields having the order of the counter indices.
    std::memcpy(&out, total.data(), sizeof out);
    return out;
}

void ResetSolverCounters() noexcept
{
    try {
        CounterRegistry& r = Registry();
        const std::lock_guard<std::mutex> lock(r.mutex);
        // Moves the baseline rather than zeroing counters that other threads may be adding to.
        r.baseline = r.Total();
    } catch (...) {
    }
}

}  // namespace quorvis
