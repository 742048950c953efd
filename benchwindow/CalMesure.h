// The measurement thread: runs the sweep of the test circuit and hands every
// point, the power curve, the information lines and its end to the window
// through calls that block until the window's thread has run them.
#pragma once

#include <atomic>
#include <cstdint>

#include <QPointer>
#include <QThread>

#include "testbench/Sweep.h"

namespace qimtra {

class TFenTestTr;

class TCalMesure : public QThread, private MeasureSink {
    Q_OBJECT

public:
    // Frees itself when it has ended; start() runs it.
    TCalMesure(TFenTestTr* window, TabDll* PD, PTPa* Parms);

    // Asks the sweep to stop at its next check.
    void RequestTermination() { stop_.store(true); }
    bool TerminationWasRequested() const { return stop_.load(); }
    // The window is going away: no call reaches it any more.
    void Detach() { detached_.store(true); }

    // What the run did, valid once it has ended.
    MeasureSummary Summary() const { return summary_; }

protected:
    void run() override;

private:
    void TracePoint(const PointTrace& point) override;
    void TraceHyperbole(const std::vector<HyperbolePoint>& points) override;
    void EnvoiTexte(const std::u16string& s1) override;
    bool TerminationRequested() override { return stop_.load(); }

    // Runs `call` in the window's thread and waits for it.
    template <class Call>
    void Synchronize(Call&& call);

    TFenTestTr* window_;  // outlives the thread: the window waits for it before it goes
    TabDll* PD_;
    PTPa* Parms_;
    std::atomic<bool> stop_{false};
    // The handoff of each call, in the open: the platform's wait inside the
    // blocking call is not one that every tool sees.
    std::atomic<uint64_t> handed_{0};
    std::atomic<uint64_t> answered_{0};
    std::atomic<bool> detached_{false};
    MeasureSummary summary_;
};

}  // namespace qimtra
