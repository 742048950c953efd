// The measurement thread of the Win32 test bench: the sweep of the bench core
// in a thread of its own, which hands every point, the power curve, the
// information lines and its end to the window through SendMessageW, waiting
// each time until the window's thread has run the call. It frees itself when
// it has ended.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

#include "testbench/Sweep.h"

namespace qimtra {

// What the thread asks of the window; run in the window's thread.
class MeasureWindow {
public:
    virtual ~MeasureWindow() = default;
    virtual void TracePoint(const PointTrace& point) = 0;
    virtual void TraceHyperbole(const std::vector<HyperbolePoint>& points) = 0;
    virtual void EnvoiTexte(const std::u16string& s1) = 0;
    // The termination handler, after the sweep has ended for any reason.
    virtual void FinMesure() = 0;
};

// The message a window's procedure answers by running the call in lParam
// (a std::function<void()>*): the thread's synchronous call.
inline constexpr UINT RunSynchronized = WM_APP + 21;
// Runs the call of a RunSynchronized message; true when `msg` was one.
bool AnswerSynchronized(UINT msg, LPARAM lParam);

// What the window and the running thread share.
struct MeasureControl {
    std::atomic<bool> stop{false};      // the sweep stops at its next check
    std::atomic<bool> detached{false};  // the window is going: no more calls reach it
};

class TCalMesure final : private MeasureSink {
public:
    // Starts the measurement on the window's bench (created suspended, normal
    // priority, then resumed). The handle of the running thread, which the
    // caller closes; null when no thread could be made.
    static HANDLE Start(HWND window, MeasureWindow* calls, TabDll* PD, PTPa* Parms,
                        std::shared_ptr<MeasureControl> control);

private:
    TCalMesure(HWND window, MeasureWindow* calls, TabDll* PD, PTPa* Parms, std::shared_ptr<MeasureControl> control);
    static DWORD WINAPI Execute(void* self);
    void Run();

    void TracePoint(const PointTrace& point) override;
    void TraceHyperbole(const std::vector<HyperbolePoint>& points) override;
    void EnvoiTexte(const std::u16string& s1) override;
    bool TerminationRequested() override { return control_->stop.load(); }

    // Runs `call` in the window's thread and waits for it.
    template <class Call>
    void Synchronize(Call&& call);

    HWND window_;
    MeasureWindow* calls_;
    TabDll* PD_;
    PTPa* Parms_;
    std::shared_ptr<MeasureControl> control_;
};

}  // namespace qimtra
