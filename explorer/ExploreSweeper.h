// The explore window's sweeps: each new position of a track bar starts a sweep
// of a bench of its own in a worker thread and tells every older sweep to stop
// at its next point, so that the figure follows the newest position and the
// window's thread never waits for a sweep. No widget is touched here.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "contract/UtilTrU4.h"
#include "testbench/SweepRecorder.h"
#include "testbench/TestBench.h"

namespace qimtra {

// One sweep of the explored values: its curves cut into slices, each swept
// on a bench of its own at the same time, and put back together in order.
struct ExploreSweep {
    uint64_t generation = 0;  // from 1, one per Start
    std::chrono::steady_clock::time_point asked;  // when the position that started it was taken
    std::vector<std::unique_ptr<TestBenchState>> slices;
    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<SweepRecorder>> recorders;  // one per slice
    SweepRun run;            // every slice's curves, in order (filled when it ends)
    bool completed = false;  // every curve ran; false when it failed or was stopped
    bool Cancelled() const { return !completed && stop.load(); }
    // Sends what the slices reported, in their order.
    void SendReports() const;
};

// Splits the curves of a built bench (its settings applied) into up to
// `count` slices of at least two curves: the bench itself sweeps the first,
// `build` makes a bench for each other one. A bench that `build` cannot make
// ends the split there (its curves stay with the slice before). The slices
// in curve order.
std::vector<std::unique_ptr<TestBenchState>> SliceSweep(std::unique_ptr<TestBenchState> bench, unsigned count,
                                                        const std::function<std::unique_ptr<TestBenchState>()>& build);

class ExploreSweeper {
public:
    // `ended` is called in the worker's thread when a sweep ends, completed,
    // failed or stopped; it should hand the sweep to the window's thread.
    using Ended = std::function<void(std::shared_ptr<ExploreSweep>)>;
    ExploreSweeper(TabDll* PD, PTPa* Parms, Ended ended);
    // Stops every sweep and waits for their threads.
    ~ExploreSweeper();
    ExploreSweeper(const ExploreSweeper&) = delete;
    ExploreSweeper& operator=(const ExploreSweeper&) = delete;

    // Sweeps the slices of one sweep (SliceSweep) in threads of their own and
    // tells the sweeps started before to stop. Returns its generation.
    uint64_t Start(std::vector<std::unique_ptr<TestBenchState>> slices, std::chrono::steady_clock::time_point asked);
    // The generation of the newest sweep (0 before the first).
    uint64_t Newest() const { return newest_; }
    // Joins the threads whose sweeps have ended; the others run on.
    void Reap();
    // Sweeps whose threads have not been joined yet.
    size_t Pending() const;

private:
    struct Worker {
        std::shared_ptr<ExploreSweep> sweep;
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    TabDll* PD_;
    PTPa* Parms_;
    Ended ended_;
    uint64_t newest_ = 0;
    mutable std::mutex lock_;
    std::vector<Worker> workers_;
};

}  // namespace qimtra
