// A measurement sink that keeps a sweep's points as plain results, and the
// information lines and numbered errors the sweep would have sent, so that a
// sweep can run in any thread and its reports go to the host's window later,
// from the thread that owns it.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "testbench/Sweep.h"
#include "testbench/SweepResults.h"

namespace qimtra {

class SweepRecorder : public MeasureSink {
public:
    // A sweep ends at its next check once `stop` (if given) is true.
    explicit SweepRecorder(const std::atomic<bool>* stop = nullptr) : stop_(stop) {}

    void TracePoint(const PointTrace& point) override;
    void TraceHyperbole(const std::vector<HyperbolePoint>&) override {}
    void EnvoiTexte(const std::u16string& s1) override { reports_.push_back({std::nullopt, s1}); }
    bool TerminationRequested() override { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }
    void SendNumberedError(Erreur error) override { reports_.push_back({error, {}}); }

    SweepRun& Run() { return run_; }
    const SweepRun& Run() const { return run_; }
    // Sends what the sweep reported, in its order.
    void SendReports() const;

private:
    struct Report {
        std::optional<Erreur> error;
        std::u16string line;
    };
    const std::atomic<bool>* stop_;
    SweepRun run_;
    std::vector<Report> reports_;
};

}  // namespace qimtra
