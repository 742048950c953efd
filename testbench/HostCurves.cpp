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
    if (settings == nullptr || !ImportRecord(settings->record))
        return false;
    ModuleState& state = State();
    TestBenchState& bench = BenchState();
    if (!BuildTestCircuit(bench, state.ownerWindow, PD, Parms, state.NumTr, CurrentLanguage()))
        return false;
    const BenchDefaults d = ComputeDefaults(bench.DptTest);
    QimCurvesSettings used = *settings;
    used.vceMax = Pick(settings->vceMax, AsShown(d.VceMaxi));
    used.icMax = Pick(settings->icMax, AsShown(d.IcMaxi));
    used.ibMax = Pick(settings->ibMax, AsShown(d.IbMax));
    used.ibStep = Pick(settings->ibStep, AsStep(d.IncIb));
    used.vceTyp = Pick(settings->vceTyp, AsShown(d.Vce));
    used.temperature = Pick(settings->temperature, AsShown(d.Tempera));
    bench.Tempe = used.temperature;
    bench.PasIb = used.ibStep;
    bench.IbMaxi = used.ibMax;
    bench.VceTyp = used.vceTyp;
    bench.IcMaxi = used.icMax;
    bench.VceMaxi = used.vceMax;
    if (callbacks != nullptr && callbacks->accept != nullptr && !callbacks->accept(callbacks->context, &used)) {
        ReleaseTestCircuit(bench);
        return true;
    }
    if (callbacks != nullptr && callbacks->started != nullptr)
        callbacks->started(callbacks->context, &used);

    HostSink sink(callbacks);
    const MeasureSummary summary = RunMeasurement(bench, PD, Parms, sink);
    if (callbacks != nullptr && callbacks->finished != nullptr)
        callbacks->finished(callbacks->context);
    EnvoiInformation(DateCourante() + u" " + std::u16string(ChargeTexte(57)));
    ReleaseTestCircuit(bench);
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
