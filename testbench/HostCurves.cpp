/*
 * Runs a complete measurement for a host program and hands it the results through callbacks.
 * Curves imports the record, builds a bench, settles the settings and asks the host to accept
 * them, then RunMeasurement feeds its points to a HostSink, which translates them for the host.
 * The callbacks come in the order accept, started, the points, finished. The summary is written
 * last.
 */
#include "contract/HostTools.h"

#include <optional>
#include <string>

#include "plugin/ExportGuard.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "platform/Export.h"
#include "testbench/HostSettings.h"
#include "testbench/ImportValues.h"
#include "testbench/Sweep.h"
#include "testbench/TestBench.h"

namespace qimtra {

namespace {

// Holds back at most one typical point, in pending_, until a point of another curve arrives. The
// last curve has no successor, so the caller must call FlushTypical once after the run.
class HostSink : public MeasureSink {
public:
    explicit HostSink(QimCurvesCallbacks* callbacks) : callbacks_(callbacks) {}
    void TracePoint(const PointTrace& p) override
    {
        if (callbacks_ == nullptr)
            return;
        // A curve's typical point at the pins waits for the end of its curve.
        if (pending_ && pending_->curve != p.curve)
            FlushTypical();
        if (callbacks_->point != nullptr) {
            const QimCurvesPoint out = HostPoint(p.curve, p.typical, p.iterations, p.ibSet, p.pins);
            callbacks_->point(callbacks_->context, &out);
        }
        // A later point of the same curve that also carries these values replaces the one waiting.
        // It is reported with 0 iterations.
        if (p.atVceTyp)
            pending_ = HostPoint(p.curve, true, 0, p.ibSet, *p.atVceTyp);
    }
    // The last curve's typical point, after its last point.
    void FlushTypical()
    {
        if (pending_ && callbacks_ != nullptr && callbacks_->typicalAtPins != nullptr)
            callbacks_->typicalAtPins(callbacks_->context, &*pending_);
        // Emptied even when the host has no callback for it, so that a second flush reports
        // nothing.
        pending_.reset();
    }
    void TraceHyperbole(const std::vector<HyperbolePoint>&) override {}
    void EnvoiTexte(const std::u16string& s1) override { SendInformation(s1); }
    bool TerminationRequested() override { return false; }

private:
    // Only the set base current gets its sign here; the pin values are passed on as they come.
    static QimCurvesPoint HostPoint(int32_t curve, bool typical, int32_t iterations, double ibSet, const PinValues& v)
    {
        return {curve, typical, iterations, Signed(v.sense, ibSet), v.ib, v.vce, v.ic, v.vbe, v.vsrc};
    }
    QimCurvesCallbacks* callbacks_;
    std::optional<QimCurvesPoint> pending_;
};

bool Curves(TabDll* PD, PTPa* Parms, const QimCurvesSettings* settings, QimCurvesCallbacks* callbacks,
            QimCurvesResult* result)
{
    // Cleared first, so that the early returns leave the host a zeroed result and no old values.
    if (result != nullptr)
        *result = {};
    if (settings == nullptr)
        return false;
    // A bench of this call's own: calls from several threads sweep at once. The
    // import and the build go through the module state and the database one
    // call at a time.
    TestBenchState bench;
    {
        // Held for this block alone: the callbacks and the long sweep below run without it. The
        // import must come before the build, which takes NumTr from the module state.
        platform::LockGuard lock(LibraryLock());
        if (!ImportRecord(settings->record))
            return false;
        const ModuleState& state = State();
        if (!BuildTestCircuit(bench, state.ownerWindow, PD, Parms, state.NumTr, CurrentLanguage()))
            return false;
    }
    // The defaults are computed from the built bench, so this cannot move ahead of
    // BuildTestCircuit.
    ApplySettings(bench, SettingsOrDefaults(*settings, ComputeDefaults(bench.DptTest).settings));
    // Read back from the bench after applying, so the host is shown the settings the sweep will
    // use.
    const QimCurvesSettings used = AsHostSettings(settings->record, bench.settings);
    // A refusal by the host still returns true, with the result zeroed and neither started nor
    // finished called.
    if (callbacks != nullptr && callbacks->accept != nullptr && !callbacks->accept(callbacks->context, &used))
        return true;
    if (callbacks != nullptr && callbacks->started != nullptr)
        callbacks->started(callbacks->context, &used);

    HostSink sink(callbacks);
    const MeasureSummary summary = RunMeasurement(bench, PD, Parms, sink);
    // Must precede finished, or the last curve's typical point would reach the host after the end
    // was announced.
    sink.FlushTypical();
    if (callbacks != nullptr && callbacks->finished != nullptr)
        callbacks->finished(callbacks->context);
    SendInformation(CurrentDate() + u" " + std::u16string(ChargeTexte(57)));
    if (result != nullptr)
    {
        // The unsolved values take their sign from the transistor's type: plus for type 1, minus
        // for the others.
        const double sense = bench.TypeTr == 1 ? 1.0 : -1.0;
        *result = {summary.curves,       summary.points, summary.newtonCalls, summary.completed, summary.unsolvedCurve,
                   Signed(sense, summary.unsolvedIb), Signed(sense, summary.unsolvedV)};
    }
    // True even when the sweep stopped early; summary.completed carries that.
    return true;
}

}  // namespace

}  // namespace qimtra

QIM_EXPORT bool QimTraCurves(TabDll* PD, PTPa* Parms, const QimCurvesSettings* settings,
                             QimCurvesCallbacks* callbacks, QimCurvesResult* result)
{
    // Stays false unless Curves returns true inside the guard.
    bool built = false;
    qimtra::GuardExport(u"QimTraCurves", [&] { built = qimtra::Curves(PD, Parms, settings, callbacks, result); });
    return built;
}

// Stops the build if the export's signature and the type that hosts call it through drift apart.
static_assert(std::is_same_v<decltype(QimTraCurves), QimTraCurvesFn>);
