#include "contract/HostTools.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plugin/ExportGuard.h"
#include "plugin/MathLibrary.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "platform/Export.h"
#include "testbench/ImportValues.h"
#include "testbench/Sweep.h"
#include "testbench/TestBench.h"

namespace qimtra {

namespace {

// A default as the window shows it and reads it back: through the math
// library's text, so that a host run and a window run agree.
double AsShown(double value)
{
    auto* format = MathEntry<FloatToStrQimFn>("FloatToStrQim");
    auto* parse = MathEntry<StrQimToFloatFn>("StrQimToFloat");
    if (format == nullptr || parse == nullptr)
        return value;
    const double read = parse(FormatQim(format, value).c_str());
    return std::isfinite(read) ? read : value;
}

// The Ib step as the masked edit holds it: "0.0000e+0".
double AsStep(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4e", value);
    return std::strtod(text, nullptr);
}

double Pick(double given, double byDefault) { return std::isnan(given) ? byDefault : given; }

// The settings asked for, each NaN replaced by the default as the window shows it.
BenchSettings SettingsOrDefaults(const QimCurvesSettings& asked, const BenchSettings& d)
{
    BenchSettings s;
    s.VceMaxi = Pick(asked.vceMax, AsShown(d.VceMaxi));
    s.IcMaxi = Pick(asked.icMax, AsShown(d.IcMaxi));
    s.IbMaxi = Pick(asked.ibMax, AsShown(d.IbMaxi));
    s.PasIb = Pick(asked.ibStep, AsStep(d.PasIb));
    s.VceTyp = Pick(asked.vceTyp, AsShown(d.VceTyp));
    s.Tempe = Pick(asked.temperature, AsShown(d.Tempe));
    return s;
}

QimCurvesSettings AsHostSettings(int32_t record, const BenchSettings& s)
{
    return {record, s.VceMaxi, s.IcMaxi, s.IbMaxi, s.PasIb, s.VceTyp, s.Tempe};
}

class HostSink : public MeasureSink {
public:
    explicit HostSink(QimCurvesCallbacks* callbacks) : callbacks_(callbacks) {}
    void TracePoint(const PointTrace& p) override
    {
        if (callbacks_ == nullptr || callbacks_->point == nullptr)
            return;
        const QimCurvesPoint out{p.curve, p.typical, p.iterations, p.ibSet, p.ib, p.vce, p.ic, p.vbe};
        callbacks_->point(callbacks_->context, &out);
    }
    void TraceHyperbole(const std::vector<HyperbolePoint>&) override {}
    void EnvoiTexte(const std::u16string& s1) override { EnvoiInformation(s1); }
    bool TerminationRequested() override { return false; }

private:
    QimCurvesCallbacks* callbacks_;
};

bool Curves(TabDll* PD, PTPa* Parms, const QimCurvesSettings* settings, QimCurvesCallbacks* callbacks,
            QimCurvesResult* result)
{
    if (result != nullptr)
        *result = {};
    if (settings == nullptr)
        return false;
    // A bench of this call's own: calls from several threads sweep at once. The
    // import and the build go through the module state and the database one
    // call at a time.
    TestBenchState bench;
    {
        platform::LockGuard lock(LibraryLock());
        if (!ImportRecord(settings->record))
            return false;
        const ModuleState& state = State();
        if (!BuildTestCircuit(bench, state.ownerWindow, PD, Parms, state.NumTr, CurrentLanguage()))
            return false;
    }
    ApplySettings(bench, SettingsOrDefaults(*settings, ComputeDefaults(bench.DptTest).settings));
    const QimCurvesSettings used = AsHostSettings(settings->record, bench.settings);
    if (callbacks != nullptr && callbacks->accept != nullptr && !callbacks->accept(callbacks->context, &used))
        return true;
    if (callbacks != nullptr && callbacks->started != nullptr)
        callbacks->started(callbacks->context, &used);

    HostSink sink(callbacks);
    const MeasureSummary summary = RunMeasurement(bench, PD, Parms, sink);
    if (callbacks != nullptr && callbacks->finished != nullptr)
        callbacks->finished(callbacks->context);
    EnvoiInformation(DateCourante() + u" " + std::u16string(ChargeTexte(57)));
    if (result != nullptr)
        *result = {summary.curves, summary.points, summary.newtonCalls, summary.completed};
    return true;
}

}  // namespace

}  // namespace qimtra

QIM_EXPORT bool QimTraCurves(TabDll* PD, PTPa* Parms, const QimCurvesSettings* settings,
                             QimCurvesCallbacks* callbacks, QimCurvesResult* result)
{
    bool built = false;
    qimtra::GuardExport(u"QimTraCurves", [&] { built = qimtra::Curves(PD, Parms, settings, callbacks, result); });
    return built;
}

static_assert(std::is_same_v<decltype(QimTraCurves), QimTraCurvesFn>);
