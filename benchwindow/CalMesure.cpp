/*
 * Runs the sweep on a worker thread with the thread object itself as the sink. Each sink call goes
 * through Synchronize, which executes it in the window's thread and holds the sweep until it
 * returns; FinMesure is handed over last, also after a fault.
 */
#include "benchwindow/CalMesure.h"

#include <exception>

#include "plugin/Messages.h"
#include "benchwindow/FenTestTr.h"

namespace qimtra {

TCalMesure::TCalMesure(TFenTestTr* window, TabDll* PD, PTPa* Parms)
    : window_(window), PD_(PD), Parms_(Parms)
{
    // The object is gone soon after the thread ends, so its owner must read what it needs before
    // then.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

template <class Call>
void TCalMesure::Synchronize(Call&& call)
{
    // The worker holds no lock of the math library here: the sweep takes the
    // mutex only around single solver calls.
    TFenTestTr* window = window_;
    // Checked again inside the queued call, because Detach may come while that call is waiting.
    if (window == nullptr || detached_.load())
        return;
    const uint64_t turn = handed_.fetch_add(1, std::memory_order_release) + 1;
    // Capturing by reference is sound only because the connection blocks: the locals outlive the
    // call.
    QMetaObject::invokeMethod(
        window,
        [&] {
            handed_.load(std::memory_order_acquire);
            if (!detached_.load())
                call(*window);
            answered_.store(turn, std::memory_order_release);
        },
        Qt::BlockingQueuedConnection);
    answered_.load(std::memory_order_acquire);
}

void TCalMesure::run()
{
    try {
        summary_ = RunMeasurement(BenchState(), PD_, Parms_, *this);
    } catch (const std::exception& fault) {
        try { ReportFault(u"TCalMesure.Execute", fault.what()); } catch (...) {}
    } catch (...) {
        try { ReportFault(u"TCalMesure.Execute", "unexpected fault"); } catch (...) {}
    }
    try {
        Synchronize([](TFenTestTr& window) { window.FinMesure(); });
    } catch (...) {
    }
}

void TCalMesure::TracePoint(const PointTrace& point)
{
    Synchronize([&](TFenTestTr& window) { window.TracePoint(point); });
}

void TCalMesure::TraceHyperbole(const std::vector<HyperbolePoint>& points)
{
    Synchronize([&](TFenTestTr& window) { window.TraceHyperbole(points); });
}

void TCalMesure::EnvoiTexte(const std::u16string& s1)
{
    Synchronize([&](TFenTestTr& window) { window.EnvoiTexte(s1); });
}

}  // namespace qimtra
