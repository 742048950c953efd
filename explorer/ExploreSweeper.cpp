/*
 * Runs sweeps in worker threads, where each new sweep tells the earlier ones to stop. SliceSweep
 * first cuts the curves of one bench into ranges that can be swept at the same time. Start gives
 * each slice a recorder, launches a thread that sweeps them together, joins their curves in order
 * and reports through ended_. The mutex guards the list of workers, and threads are joined only
 * after it is released.
 */
#include "explorer/ExploreSweeper.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "testbench/ParallelSweeps.h"
#include "testbench/Sweep.h"

namespace qimtra {

ExploreSweeper::ExploreSweeper(TabDll* PD, PTPa* Parms, Ended ended) : PD_(PD), Parms_(Parms), ended_(std::move(ended)) {}

ExploreSweeper::~ExploreSweeper()
{
    std::vector<Worker> workers;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        workers.swap(workers_);
    }
    // Every flag is raised before the first join, so the sweeps wind down together. The threads
    // use this object's members and must be gone before it is.
    for (Worker& w : workers)
        w.sweep->stop = true;
    for (Worker& w : workers)
        w.thread.join();
}

void ExploreSweep::SendReports() const
{
    for (const auto& recorder : recorders)
        recorder->SendReports();
}

std::vector<std::unique_ptr<TestBenchState>> SliceSweep(std::unique_ptr<TestBenchState> bench, unsigned count,
                                                        const std::function<std::unique_ptr<TestBenchState>()>& build)
{
    const BenchSettings settings = bench->settings;
    std::vector<std::unique_ptr<TestBenchState>> slices;
    slices.push_back(std::move(bench));
    // The curve at zero counts too: a maximum of 10 in steps of 2 gives 6 curves. The tests below
    // are negated so that a NaN also returns the bench undivided.
    const double curves = std::floor(settings.IbMaxi / settings.PasIb) + 1;
    if (!(settings.PasIb > 0.0) || !(curves >= 4) || count < 2)
        return slices;
    // Each slice keeps at least two curves: 5 curves allow 2 slices, whatever larger count is
    // asked for.
    count = static_cast<unsigned>(std::min<double>(count, std::floor(curves / 2)));
    // Slice k sweeps the curves from first(k) to first(k + 1) - 1; it ends
    // half a step above its last current, the last slice where the whole
    // sweep ends.
    auto first = [&](unsigned k) { return std::floor(curves * k / count); };
    // With 10 curves and 4 slices, first() gives 0, 2, 5 and 7, so the slices hold 2, 3, 2 and 3
    // curves.
    for (unsigned k = 1; k < count; ++k) {
        std::unique_ptr<TestBenchState> slice = build();
        if (slice == nullptr)
            break;
        ApplySettings(*slice, settings);
        slice->IbFirst = first(k) * settings.PasIb;
        slices.push_back(std::move(slice));
    }
    // Done after the building, when the number of slices is known: the last one made keeps the
    // full maximum and covers what remains. With a step of 1, a slice of curves 2 to 4 ends at
    // 4.5, out of reach of rounding.
    for (size_t k = 0; k + 1 < slices.size(); ++k)
        slices[k]->settings.IbMaxi = (first(static_cast<unsigned>(k + 1)) - 0.5) * settings.PasIb;
    return slices;
}

uint64_t ExploreSweeper::Start(std::vector<std::unique_ptr<TestBenchState>> slices,
                               std::chrono::steady_clock::time_point asked)
{
    auto sweep = std::make_shared<ExploreSweep>();
    // Changed outside the lock, so Start and Newest belong to one thread.
    sweep->generation = ++newest_;
    sweep->asked = asked;
    sweep->slices = std::move(slices);
    for (size_t k = 0; k < sweep->slices.size(); ++k)
        sweep->recorders.push_back(std::make_unique<SweepRecorder>(&sweep->stop));
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // Reap takes lock_ itself, and a std::mutex cannot be locked twice by one thread, so it runs
    // before the guard.
    Reap();
    const std::lock_guard<std::mutex> guard(lock_);
    for (Worker& w : workers_)
        w.sweep->stop = true;
    // The slices at once, without the math library's mutex (the solver keeps
    // its state per thread): neither the slices nor an older sweep that is
    // stopping hold each other up.
    std::thread thread([this, sweep, ended] {
        std::vector<SweepJob> jobs;
        for (size_t k = 0; k < sweep->slices.size(); ++k)
            jobs.push_back({sweep->slices[k].get(), sweep->recorders[k].get()});
        SweepInParallel(jobs, PD_, Parms_, static_cast<unsigned>(jobs.size()));
        bool completed = true;
        for (const auto& recorder : sweep->recorders) {
            SweepRun& part = recorder->Run();
            std::move(part.curves.begin(), part.curves.end(), std::back_inserter(sweep->run.curves));
            std::move(part.typical.begin(), part.typical.end(), std::back_inserter(sweep->run.typical));
            completed = part.completed;
            if (!completed)
                break;  // the curves of the slices after it would leave a gap
        }
        sweep->run.completed = completed;
        // A stop raised after the last curve still counts, so Cancelled() then holds for a sweep
        // that ran to its end.
        sweep->completed = completed && !sweep->stop.load();
        // The callback comes before the flag, so a thread that Reap joins has nothing left to do
        // but return.
        ended_(sweep);
        *ended = true;
    });
    workers_.push_back({sweep, std::move(thread), ended});
    return sweep->generation;
}

void ExploreSweeper::Reap()
{
    std::vector<Worker> done;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        // Running workers stay in front in their order; the ended ones are moved out and joined
        // without the lock.
        auto split = std::stable_partition(workers_.begin(), workers_.end(), [](const Worker& w) { return !*w.ended; });
        std::move(split, workers_.end(), std::back_inserter(done));
        workers_.erase(split, workers_.end());
    }
    for (Worker& w : done)
        w.thread.join();
}

size_t ExploreSweeper::Pending() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return workers_.size();
}

}  // namespace qimtra
