// The plug-in's figure entry for a host tool (qimhost plot, curves --out): the
// sweeps of the bench at each temperature asked, the spread of sweeps with
// tolerances around them, and the curve-tracer figure of them all in a file.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QThread>

#include "figure/PlotTool.h"

#include "figure/FigureFile.h"
#include "figure/FigureGeometry.h"
#include "figure/FigureSetup.h"
#include "platform/Export.h"
#include "platform/LocaleFormat.h"
#include "platform/Text.h"
#include "model/DataBlock.h"
#include "model/TransistorFields.h"
#include "plugin/Creation.h"
#include "plugin/ExportGuard.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "platform/Lock.h"
#include "contract/HostTools.h"
#include "testbench/HostSettings.h"
#include "testbench/ImportValues.h"
#include "testbench/ParallelSweeps.h"
#include "testbench/TestBench.h"

namespace qimtra {

namespace {

constexpr double ZeroKelvin = -273.15;
constexpr double MaxCurves = 200;  // base currents a figure can label

// One sweep to run: its bench, what it records, and which series it belongs to.
struct PlannedSweep {
    std::unique_ptr<TestBenchState> bench = std::make_unique<TestBenchState>();
    SweepRecorder recorder;
    size_t series = 0;
    bool nominal = true;
};

void SetReason(QimPlotResult& r, std::u16string_view reason)
{
    platform::CopyBounded(r.reason, std::ssize(r.reason), reason);
}

// Checks what can be checked before anything is computed.
bool Refused(const QimPlotRequest& q, QimPlotResult& r)
{
    auto refuse = [&](const std::u16string& why) {
        r.outcome = QimPlotRefused;
        SetReason(r, why);
        return true;
    };
    if (q.spread < 0 || q.spread > QimPlotMaxSpread)
        return refuse(u"the spread must be 1 to " + platform::FromUtf8(std::to_string(QimPlotMaxSpread)) +
                      u" sweeps, not " + platform::FromUtf8(std::to_string(q.spread)));
    for (int32_t t : q.tolerances)
        if (t < 0 || t > 100)
            return refuse(u"a tolerance must be 0 to 100 %, not " + platform::FromUtf8(std::to_string(t)));
    if (q.temperatureCount < 0 || q.temperatureCount > QimPlotMaxTemperatures ||
        (q.temperatureCount > 0 && q.temperatures == nullptr))
        return refuse(u"at most " + platform::FromUtf8(std::to_string(QimPlotMaxTemperatures)) +
                      u" temperatures can be overlaid");
    for (int32_t k = 0; k < q.temperatureCount; ++k)
        if (!std::isfinite(q.temperatures[k]) || q.temperatures[k] <= ZeroKelvin)
            return refuse(u"a temperature must be above -273.15 °C");
    // Without a list the settings' temperature serves (NaN: the bench's default).
    const double single = q.settings.Tempe;
    if (q.temperatureCount == 0 && !std::isnan(single) && (!std::isfinite(single) || single <= ZeroKelvin))
        return refuse(u"a temperature must be above -273.15 °C");
    if (q.threads < 0)
        return refuse(u"the number of threads cannot be negative");
    return false;
}

// Settings in force that no sweep can draw.
std::u16string SettingsRefusal(const BenchSettings& used)
{
    auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4g", v);
        return platform::FromUtf8(text);
    };
    if (!(used.VceMaxi > 0.0) || !(used.IcMaxi > 0.0) || !(used.IbMaxi >= 0.0) || !(used.PasIb > 0.0))
        return u"the settings in force leave no curve to draw";
    if (!(used.IcMaxi <= QimCurvesLargestIcMaxi))
        return u"Ic max " + number(used.IcMaxi) + u" A is above " + number(QimCurvesLargestIcMaxi) +
               u" A, more than any transistor is rated for: no curve can be drawn at that scale";
    if (!(used.VceMaxi <= QimCurvesLargestVceMaxi))
        return u"Vce max " + number(used.VceMaxi) + u" V is above " + number(QimCurvesLargestVceMaxi) +
               u" V, more than any transistor is rated for: no curve can be drawn at that scale";
    if (!(used.VceTyp > 0.0 && used.VceTyp <= used.VceMaxi))
        return u"the typical Vce of " + number(used.VceTyp) + u" V must lie inside the sweep, above 0 and at most " +
               number(used.VceMaxi) + u" V";
    const double curves = std::floor(used.IbMaxi / used.PasIb) + 1;
    if (!(curves <= MaxCurves))
        return u"Ib max " + number(used.IbMaxi) + u" A in steps of " + number(used.PasIb) + u" A makes " +
               number(curves) + u" curves; a figure shows at most " + number(MaxCurves);
    return {};
}

}  // namespace

bool Plot(TabDll* PD, PTPa* Parms, const QimPlotRequest& q, QimPlotResult& r, PlotSource source)
{
    if (Refused(q, r))
        return false;
    auto fail = [&](const std::u16string& why) {
        r.outcome = QimPlotFailed;
        SetReason(r, why);
        return false;
    };
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return fail(u"the host has no Qt application in this thread");
    FigureOutput output;
    std::string why;
    if (!output.Open(q.file != nullptr ? std::u16string(q.file) : std::u16string(), q.width, q.height, &why)) {
        r.outcome = QimPlotRefused;
        SetReason(r, platform::FromUtf8(why));
        return false;
    }
    std::vector<double> temperatures(q.temperatures, q.temperatures + q.temperatureCount);
    if (temperatures.empty())
        temperatures.push_back(q.settings.Tempe);  // NaN: the bench's default
    const Tolerances tolerances{q.tolerances[0], q.tolerances[1], q.tolerances[2], q.tolerances[3], q.tolerances[4]};

    // Every circuit is built here, one after the other: the import and the
    // builds go through the module state and the database, one call at a
    // time. The sweeps then run at once. Each spread sweep k draws its
    // tolerances from a generator of its own: the same parts at every temperature.
    std::vector<PlannedSweep> plan;
    BenchSettings used{};
    std::u16string partName;
    int32_t type = 0;
    {
        platform::LockGuard lock(LibraryLock());
        if (source == PlotSource::StoredRecord && !ImportRecord(q.settings.record))
            return fail(u"record " + platform::FromUtf8(std::to_string(q.settings.record)) + u" could not be read");
        const ModuleState& state = State();
        partName = state.NomTr;
        type = state.TypeTr;
        // The record is read once for every bench below, not once for each.
        const std::optional<StoredFields> stored = ReadStoredFields(state.NumTr, state.databaseFile);
        const std::u16string notBuilt =
            u"the test circuit of record " + platform::FromUtf8(std::to_string(q.settings.record)) + u" could not be built";
        if (!stored)
            return fail(notBuilt);
        for (size_t t = 0; t < temperatures.size(); ++t)
            for (int32_t k = -1; k < q.spread; ++k) {
                PlannedSweep& sweep = plan.emplace_back();
                sweep.series = t;
                sweep.nominal = k < 0;
                const BenchDispersion dispersion{
                    tolerances, k < 0 ? UniformDraw{} : SpreadDraw(q.seed, static_cast<uint32_t>(k))};
                TestBenchState& bench = *sweep.bench;
                if (!BuildTestCircuit(bench, state.ownerWindow, PD, Parms, state.NumTr, CurrentLanguage(),
                                      k < 0 ? nullptr : &dispersion, &*stored))
                    return fail(notBuilt);
                // The defaults come from the stored part, not from a dispersed one.
                if (k < 0) {
                    QimCurvesSettings asked = q.settings;
                    asked.Tempe = temperatures[t];
                    used = SettingsOrDefaults(asked, ComputeDefaults(bench.DptTest).settings);
                    if (const std::u16string why = SettingsRefusal(used); !why.empty()) {
                        r.outcome = QimPlotRefused;
                        SetReason(r, why);
                        return false;
                    }
                }
                ApplySettings(bench, used);
            }
    }

    std::vector<SweepJob> jobs;
    for (PlannedSweep& sweep : plan)
        jobs.push_back({sweep.bench.get(), &sweep.recorder});
    // A spread sweep is folded into its series' envelope as it ends, and its
    // points freed: a thousand sweeps take the memory of a few.
    std::vector<SpreadEnvelope> envelopes(temperatures.size());
    auto fold = [&](size_t k) {
        PlannedSweep& sweep = plan[k];
        SweepRun& run = sweep.recorder.Run();
        if (sweep.nominal)
            return;
        if (run.completed)
            envelopes[sweep.series].Add(run);
        run.curves = {};
        run.typical = {};
    };
    const auto start = std::chrono::steady_clock::now();
    const unsigned threads = SweepInParallel(jobs, PD, Parms, static_cast<unsigned>(q.threads), fold);
    r.sweepSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.threads = static_cast<int32_t>(threads);
    r.sweeps = static_cast<int32_t>(plan.size());

    // The nominal sweeps report as a bench run does; a spread sweep only when it failed.
    for (const PlannedSweep& sweep : plan) {
        if (sweep.recorder.Run().completed)
            ++r.completed;
        if (sweep.nominal || !sweep.recorder.Run().completed)
            sweep.recorder.SendReports();
    }
    SendInformation(CurrentDate() + u" " + std::u16string(ChargeTexte(57)));

    FigureContent content;
    content.partName = partName;
    content.pnp = type == 2;
    content.settings = used;
    content.safeArea = RatedArea(plan.front().bench->DptTest);
    content.tolerances = tolerances;
    content.seed = q.seed;
    content.spreadSweeps = q.spread;
    content.texts = CurrentFigureTexts();
    for (size_t t = 0; t < temperatures.size(); ++t)
        content.series.push_back({plan[t * (static_cast<size_t>(q.spread) + 1)].bench->settings.Tempe, {}, {}});
    for (PlannedSweep& sweep : plan)
        if (sweep.nominal)
            content.series[sweep.series].nominal = std::move(sweep.recorder.Run());
    for (size_t t = 0; t < temperatures.size(); ++t)
        content.series[t].spread = envelopes[t].Runs();
    plan.clear();  // the circuits are released before drawing
    // A figure with a sweep missing would look complete: a failed plot leaves no file.
    if (r.completed < r.sweeps) {
        output.Discard();
        return fail(platform::FromUtf8(std::to_string(r.sweeps - r.completed) + " of " + std::to_string(r.sweeps) +
                                       " sweeps did not complete; no figure is written"));
    }
    if (!output.Write(content, &why))
        return fail(platform::FromUtf8(why));
    r.outcome = QimPlotWritten;
    return true;
}

}  // namespace qimtra

QIM_EXPORT bool QimTraPlot(TabDll* PD, PTPa* Parms, const QimPlotRequest* request, QimPlotResult* result)
{
    QimPlotResult local{};
    QimPlotResult& r = result != nullptr ? *result : local;
    r = {};
    r.outcome = QimPlotFailed;
    if (request == nullptr) {
        r.outcome = QimPlotRefused;
        return false;
    }
    return qimtra::GuardExport(u"QimTraPlot", false, [&] {
        return qimtra::Plot(PD, Parms, *request, r, qimtra::PlotSource::StoredRecord);
    });
}

static_assert(std::is_same_v<decltype(QimTraPlot), QimTraPlotFn>);
