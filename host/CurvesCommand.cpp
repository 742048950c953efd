// qimhost curves PART: the test bench without its window. The plug-in builds
// the bench circuit of the record with the record's working values, takes the
// bench's default settings (or the options' values) and sweeps it; qimhost
// checks the settings in force before the sweep, shows the progress, prints
// the transfer and input curves where the pins are at the typical Vce and
// writes every point to a CSV file if asked: the source voltage of the sweep's
// grid, and the voltages and currents at the transistor's pins, signed as the
// transistor sees them.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "host/Commands.h"
#include "host/CsvRow.h"
#include "host/OutputFault.h"
#include "host/Progress.h"
#include "contract/HostTools.h"

namespace qimhost {

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
constexpr double kMaxCurves = 1000;
constexpr double kMaxPoints = 10'000'000;
constexpr int kPointsPerCurve = 330;  // 0 to Vce max in 329 steps, plus the point at Vce typ

// How a point at the typical Vce shows its gain: a point whose base-collector
// junction conducts (|Vce| below the |Vbe| of that point, the edge of
// saturation on its curve) has no current gain to show.
bool InSaturation(const QimCurvesPoint& p) { return std::fabs(p.vce) < std::fabs(p.vbe); }

std::string Format(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

std::string Whole(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, value < 1e12 ? "%.0f" : "%.3g", value);
    return text;
}

struct Run {
    const Command* command = nullptr;
    const CommandArgs* args = nullptr;
    std::FILE* report = stdout;  // stderr when the CSV goes to stdout
    std::FILE* csv = nullptr;
    Progress* progress = nullptr;
    std::vector<QimCurvesPoint> typical;
    int64_t expected = 1;
    int64_t done = 0;
    int32_t curves = 1;
    int sweeps = 1;                // one per temperature
    bool withTemperature = false;  // several temperatures: the CSV's last column
    double Tempe = 0.0;            // of the sweep under way, degrees Celsius, as in force
    double VceTyp = 0.0;           // of the sweep under way, as in force
    std::string refusal;  // why the settings in force were refused
    // The progress bar's "curve a/b", made anew only when the curve changes.
    std::string curveLabel;
    int32_t labelCurve = -1, labelCurves = 0;

    // The checks that need the bench's defaults for the part.
    bool Accept(const QimCurvesSettings& used)
    {
        const bool typGiven = args->Has("vce-typ"), maxGiven = args->Has("vce-max");
        for (const auto& [value, largest, option, unit] :
             {std::tuple{used.IcMaxi, QimCurvesLargestIcMaxi, "ic-max", " A"},
              std::tuple{used.VceMaxi, QimCurvesLargestVceMaxi, "vce-max", " V"}})
            if (!(value <= largest)) {
                refusal = "--" + std::string(option) + " " + Format(value) + unit +
                          (args->Has(option) ? "" : " (the part's default, from its ratings)") + " is above " +
                          Format(largest) + unit + ", more than any transistor is rated for: the bench draws no " +
                          "curve at that scale";
                return false;
            }
        if (!(used.VceTyp > 0 && used.VceTyp <= used.VceMaxi)) {
            refusal = "--vce-typ must lie inside the sweep, above 0 and at most the Vce max of " +
                      Format(used.VceMaxi) + " V" + (maxGiven ? "" : " (the part's default)") + ", not " +
                      Format(used.VceTyp) + " V" + (typGiven ? "" : " (the default)");
            return false;
        }
        const double count = std::floor(used.IbMaxi / used.PasIb) + 1;
        if (!(count <= kMaxCurves)) {
            refusal = "--ib-max " + Format(used.IbMaxi) + " A" + (args->Has("ib-max") ? "" : " (the part's default)") +
                      " in steps of --ib-step " + Format(used.PasIb) + " A" +
                      (args->Has("ib-step") ? "" : " (the part's default)") + " makes " + Whole(count) +
                      " curves; at most " + Whole(kMaxCurves) + " are drawn";
            return false;
        }
        const double points = count * (kPointsPerCurve + 1) * sweeps;
        if (!(points <= kMaxPoints)) {
            refusal = "the sweep would compute " + Whole(points) + " points; at most " + Whole(kMaxPoints);
            return false;
        }
        curves = static_cast<int32_t>(count);
        expected = static_cast<int64_t>(count) * (kPointsPerCurve + (used.VceTyp < used.VceMaxi ? 1 : 0));
        return true;
    }

    void Started(const QimCurvesSettings& used)
    {
        Tempe = used.Tempe;
        VceTyp = used.VceTyp;
        std::fprintf(report, "Vce max %.4g V, Ic max %.4g A, Ib max %.4g A, Ib step %.4g A, Vce typ %.4g V, %.4g C\n",
                     used.VceMaxi, used.IcMaxi, used.IbMaxi, used.PasIb, used.VceTyp, used.Tempe);
        std::fflush(report);
    }

    void Point(const QimCurvesPoint& p)
    {
        if (csv != nullptr) {
            CsvRow row;
            row << p.ibSet << p.vsrc << p.vce << p.ic << p.vbe;
            if (withTemperature)
                row << Tempe;
            const std::string_view line = row.Line();
            std::fwrite(line.data(), 1, line.size(), csv);
        }
        ++done;
        if (p.curve != labelCurve || curves != labelCurves) {
            labelCurve = p.curve;
            labelCurves = curves;
            curveLabel = "curve " + std::to_string(p.curve + 1) + "/" + std::to_string(curves);
        }
        progress->Update(done, expected, curveLabel);
    }

    void Finished() { progress->Finish(std::to_string(done) + " points"); }
};

// The table where the pins are at the typical Vce (each curve's values
// interpolated between the sweep's two points around it); with several
// temperatures its heading names the one of the block. A curve whose pins
// never reach it is left out.
void PrintTypical(std::FILE* out, const std::vector<QimCurvesPoint>& typical, double VceTyp, const double* temperature)
{
    if (temperature != nullptr)
        std::fprintf(out, "At Vce = %.4g V, %.4g C", VceTyp, *temperature);
    else
        std::fprintf(out, "At Vce = %.4g V", VceTyp);
    std::fprintf(out, " at the pins (interpolated between the sweep's points):\n");
    std::fprintf(out, "%6s %12s %12s %9s %9s\n", "curve", "Ib (A)", "Ic (A)", "Vbe (V)", "Ic/Ib");
    for (const QimCurvesPoint& p : typical) {
        std::fprintf(out, "%6d %12.4e %12.4e %9.4f ", p.curve + 1, p.ibSet, p.ic, p.vbe);
        if (InSaturation(p))
            std::fprintf(out, "%8s\u2014\n", "");  // saturated: no gain
        else if (p.ibSet != 0)
            std::fprintf(out, "%9.4g\n", p.ic / p.ibSet);
        else
            std::fprintf(out, "%9s\n", "0");
    }
}

// A point that no retry solved ended the sweep: said on stderr, and at the end
// of the sweep's rows in the CSV, which keeps the points before it.
void ReportUnsolved(const Run& run, const QimCurvesResult& result, bool several)
{
    char where[160];
    std::snprintf(where, sizeof where, "the point at Vsrc = %.6g V of curve %d (Ib = %.4g A)%s did not converge",
                  result.unsolvedVsrc, result.unsolvedCurve + 1, result.unsolvedIbSet,
                  several ? (", " + Format(run.Tempe) + " C").c_str() : "");
    std::fprintf(stderr,
                 "qimhost: the sweep stopped: %s, even when tried again from the point before it;"
                 " the %lld points before it are kept\n",
                 where, static_cast<long long>(result.points));
    if (run.csv != nullptr)
        std::fprintf(run.csv, "# the sweep stopped here: %s\n", where);
}

}  // namespace

int CurvesCommand(Host& host, const CommandArgs& args)
{
    // One sweep per temperature; none given: the bench's default.
    std::vector<double> temperatures = args.Numbers("temp");
    const bool several = temperatures.size() > 1;
    if (temperatures.empty())
        temperatures.push_back(kNoValue);
    if (several && args.Has("png"))
        return UsageError(args.Which(), "--png draws the charts of one temperature, not of " +
                                            std::to_string(temperatures.size()));
    QimCurvesSettings settings = SweepSettings(args, temperatures.front());
    const std::string csvPath = args.Text("csv").value_or("");
    std::FILE* const report = csvPath == "-" ? stderr : stdout;  // beside a CSV on standard output: stderr
    if (args.Has("size") && !args.Has("out"))
        return UsageError(args.Which(), "--size is the size of the figure of --out FILE");
    // The files first: a target that cannot be written, and what the figure
    // refuses (its size, the settings), end the command before the table's
    // sweeps and before any file is written.
    platform::OutputFile csv;
    if (!csvPath.empty() && !csv.Open(csvPath))
        return ReportWriteFault(csv);
    if (const std::optional<std::string> png = args.Text("png")) {
        platform::OutputFile probe;  // the charts are written by the plug-in, after the sweep
        if (!probe.Check(*png))
            return ReportWriteFault(probe);
    }
    if (args.Has("out")) {
        QimPlotRequest request{};
        request.settings = settings;
        if (const int code = DrawFigure(host, args, request, args.Numbers("temp"), report); code != ExitOk)
            return code;
    }
    auto* curves = host.PluginEntry<QimTraCurvesFn>("QimTraCurves");
    if (curves == nullptr) {
        std::fprintf(stderr, "qimhost: %s\n", host.MissingEntry("QimTraCurves").c_str());
        return ExitFailure;
    }

    Progress progress(host);
    Run run;
    run.command = args.Which();
    run.args = &args;
    run.progress = &progress;
    run.withTemperature = several;
    run.sweeps = static_cast<int>(temperatures.size());
    run.report = report;
    run.csv = csv.Stream();
    if (run.csv != nullptr)
        std::fprintf(run.csv, several ? "ib,vsrc,vce,ic,vbe,temp\n" : "ib,vsrc,vce,ic,vbe\n");
    QimCurvesCallbacks callbacks{
        &run,
        [](void* c, const QimCurvesSettings* used) { static_cast<Run*>(c)->Started(*used); },
        [](void* c, const QimCurvesPoint* p) { static_cast<Run*>(c)->Point(*p); },
        [](void* c) { static_cast<Run*>(c)->Finished(); },
        [](void* c, const QimCurvesSettings* used) { return static_cast<Run*>(c)->Accept(*used); },
        [](void* c, const QimCurvesPoint* p) { static_cast<Run*>(c)->typical.push_back(*p); },
    };
    bool built = true, completed = true, onlyUnsolved = true;
    for (const double temperature : temperatures) {
        settings.Tempe = temperature;
        run.typical.clear();
        run.done = 0;
        QimCurvesResult result{};
        built = curves(&host.Table(), &host.Parameters(), &settings, &callbacks, &result);
        run.Finished();
        if (!run.refusal.empty() || !built)
            break;
        completed = completed && result.completed;
        if (result.unsolvedCurve >= 0)
            ReportUnsolved(run, result, several);
        else if (!result.completed)
            onlyUnsolved = false;
        std::fprintf(run.report, "%d curves, %lld points, %.2f Newton iterations per point\n", result.curves,
                     static_cast<long long>(result.points),
                     result.points > 0 ? static_cast<double>(result.newtonCalls) / static_cast<double>(result.points)
                                       : 0.0);
        if (!run.typical.empty())
            PrintTypical(run.report, run.typical, run.VceTyp, several ? &run.Tempe : nullptr);
        std::fflush(run.report);
    }
    // A refused or failed run leaves no CSV file (a stream keeps what it was
    // sent); a sweep that stopped at a point no retry solved keeps its rows
    // and the line that says where, as on standard output.
    if (!run.refusal.empty())
        return UsageError(run.command, run.refusal);
    if (!built) {
        std::fprintf(stderr, "qimhost: the test circuit of record %d could not be built\n", settings.record);
        return ExitFailure;
    }
    if (!completed && !onlyUnsolved)
        csv.Discard();
    else if (run.csv != nullptr && !csv.Commit())
        return ReportWriteFault(csv);
    // The picture comes from the test bench window itself, with the settings just checked.
    if (const std::optional<std::string> png = args.Text("png"); png && DrawCurvesPng(host, settings, *png, run.report) != ExitOk)
        return ExitFailure;
    return completed ? ExitOk : ExitFailure;
}

}  // namespace qimhost
