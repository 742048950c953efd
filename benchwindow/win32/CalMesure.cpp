/*
 * Runs one measurement on a worker thread and carries its results to the window's thread. Start
 * creates the object and thread, Execute runs and frees it, and Run hands the object to
 * RunMeasurement as the sink whose drawing and text calls pass through Synchronize.
 * AnswerSynchronized, called from the window's procedure, turns the sent message back into a call.
 */
#include "benchwindow/win32/CalMesure.h"

#include <exception>
#include <functional>

#include "plugin/Messages.h"

namespace qimtra {

bool AnswerSynchronized(UINT msg, LPARAM lParam)
{
    if (msg != RunSynchronized)
        return false;
    if (auto* call = reinterpret_cast<const std::function<void()>*>(lParam))
        (*call)();
    return true;
}

TCalMesure::TCalMesure(HWND window, MeasureWindow* calls, TabDll* PD, PTPa* Parms,
                       std::shared_ptr<MeasureControl> control)
    : window_(window), calls_(calls), PD_(PD), Parms_(Parms), control_(std::move(control))
{
}

HANDLE TCalMesure::Start(HWND window, MeasureWindow* calls, TabDll* PD, PTPa* Parms,
                         std::shared_ptr<MeasureControl> control)
{
    // The new thread owns the object and deletes it in Execute; it is deleted here just when
    // CreateThread fails, as Execute then never runs.
    auto* thread = new TCalMesure(window, calls, PD, Parms, std::move(control));
    HANDLE handle = CreateThread(nullptr, 0, &TCalMesure::Execute, thread, CREATE_SUSPENDED, nullptr);
    if (handle == nullptr) {
        delete thread;
        return nullptr;
    }
    SetThreadPriority(handle, THREAD_PRIORITY_NORMAL);
    ResumeThread(handle);
    return handle;
}

DWORD WINAPI TCalMesure::Execute(void* self)
{
    auto* thread = static_cast<TCalMesure*>(self);
    thread->Run();
    delete thread;
    return 0;
}

template <class Call>
void TCalMesure::Synchronize(Call&& call)
{
    // The worker holds no lock of the math library here: the sweep takes the
    // mutex only around single solver calls.
    if (control_->detached.load())
        return;
    // The flag is tested again in the window's thread, since the window may detach while the
    // message is under way. Capturing by reference works because SendMessageW returns after the
    // handler has run.
    const std::function<void()> run = [&] {
        if (!control_->detached.load())
            call();
    };
    SendMessageW(window_, RunSynchronized, 0, reinterpret_cast<LPARAM>(&run));
}

void TCalMesure::Run()
{
    try {
        RunMeasurement(BenchState(), PD_, Parms_, *this);
    } catch (const std::exception& fault) {
        try { ReportFault(u"TCalMesure.Execute", fault.what()); } catch (...) {}
    } catch (...) {
        try { ReportFault(u"TCalMesure.Execute", "unexpected fault"); } catch (...) {}
    }
    // Reached after a fault too, so the window still learns that the sweep is over.
    try {
        Synchronize([this] { calls_->FinMesure(); });
    } catch (...) {
    }
}

void TCalMesure::TracePoint(const PointTrace& point)
{
    Synchronize([&] { calls_->TracePoint(point); });
}

void TCalMesure::TraceHyperbole(const std::vector<HyperbolePoint>& points)
{
    Synchronize([&] { calls_->TraceHyperbole(points); });
}

void TCalMesure::EnvoiTexte(const std::u16string& s1)
{
    Synchronize([&] { calls_->EnvoiTexte(s1); });
}

}  // namespace qimtra
