/*
 * Runs many bench sweeps on a small pool fed by one atomic counter, and makes the seeded random
 * draws for their tolerances. Each thread takes the next job index until none is left, so a long
 * sweep does not hold up the others.
 */
#include "testbench/ParallelSweeps.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace qimtra {

unsigned SweepInParallel(const std::vector<SweepJob>& jobs, TabDll* PD, PTPa* Parms, unsigned threads,
                     const std::function<void(size_t)>& done)
{
    std::mutex doneLock;
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    // With no jobs this gives 0: the caller's own pass finds nothing and 0 is returned.
    threads = std::min<unsigned>(threads, static_cast<unsigned>(jobs.size()));
    const MathLockUse lock = threads > 1 ? MathLockUse::None : MathLockUse::Shared;
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t k = next++; k < jobs.size(); k = next++) {
            const MeasureSummary summary = RunMeasurement(*jobs[k].bench, PD, Parms, *jobs[k].recorder, lock);
            jobs[k].recorder->Run().completed = summary.completed;
            if (done) {
                const std::lock_guard<std::mutex> lock(doneLock);
                done(k);
            }
        }
    };
    if (threads <= 1) {
        work();
        return threads;
    }
    // Declared last, so its jthreads join before the counter and the mutex they use are destroyed.
    std::vector<std::jthread> pool;
    pool.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    // The caller sweeps too: with 4 threads, 3 are in the pool.
    work();
    return threads;
}

UniformDraw SpreadDraw(uint64_t seed, uint32_t index)
{
    // seed_seq keeps 32 bits of each value, so the seed goes in as two halves.
    std::seed_seq sequence{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32), index};
    // Shared, so copies of the returned function continue one sequence instead of repeating it.
    auto generator = std::make_shared<std::mt19937_64>(sequence);
    // 53 random bits scaled into [0, 1): never 1.
    return [generator] { return static_cast<double>((*generator)() >> 11) * 0x1.0p-53; };
}

}  // namespace qimtra
