#include "explorer/ExploreSweeper.h"

#include <algorithm>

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
    for (Worker& w : workers)
        w.sweep->stop = true;
    for (Worker& w : workers)
        w.thread.join();
}

uint64_t ExploreSweeper::Start(std::unique_ptr<TestBenchState> bench, std::chrono::steady_clock::time_point asked)
{
    auto sweep = std::make_shared<ExploreSweep>();
    sweep->generation = ++newest_;
    sweep->asked = asked;
    sweep->bench = std::move(bench);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    Reap();
    const std::lock_guard<std::mutex> guard(lock_);
    for (Worker& w : workers_)
        w.sweep->stop = true;
    // The math library's mutex is taken as the test bench window's thread
    // takes it: an older sweep that is stopping and the new one take turns.
    std::thread thread([this, sweep, ended] {
        const MeasureSummary summary = RunMeasurement(*sweep->bench, PD_, Parms_, sweep->recorder);
        sweep->completed = summary.completed && !sweep->stop.load();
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
