// qimhost curves N: the test bench without its window. The plug-in builds the
// bench circuit of record N with the record's working values, takes the
// bench's default settings (or the options' values) and sweeps it; qimhost
// shows the progress on stderr, prints the transfer and input curves at the
// typical Vce and writes every point to a CSV file if asked.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "host/Commands.h"
#include "testbench/HostCurves.h"

namespace qimhost {

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
constexpr int kBarWidth = 40;

struct Run {
    std::FILE* csv = nullptr;
    std::vector<QimCurvesPoint> typical;
    int64_t expected = 1;
    int64_t done = 0;
    int shown = -1;
    int32_t curves = 1;
    bool barOpen = false;

    void Started(const QimCurvesSettings& used)
    {
        curves = used.ibStep > 0 && used.ibMax >= 0 ? static_cast<int32_t>(std::floor(used.ibMax / used.ibStep)) + 1 : 1;
        const int64_t perCurve = 330 + (used.vceTyp > 0 && used.vceTyp < used.vceMax ? 1 : 0);
        expected = std::max<int64_t>(1, int64_t{curves} * perCurve);
        std::printf("Vce max %.4g V, Ic max %.4g A, Ib max %.4g A, Ib step %.4g A, Vce typ %.4g V, %.4g C\n",
                    used.vceMax, used.icMax, used.ibMax, used.ibStep, used.vceTyp, used.temperature);
        std::fflush(stdout);
    }

    void Point(const QimCurvesPoint& p)
    {
        if (csv != nullptr)
            std::fprintf(csv, "%.9g,%.9g,%.9g,%.9g\n", p.ibSet, p.vce, p.ic, p.vbe);
        if (p.typical)
            typical.push_back(p);
        ++done;
        const int percent = static_cast<int>(std::min<int64_t>(100, done * 100 / expected));
        if (percent != shown) {
            shown = percent;
            const int filled = percent * kBarWidth / 100;
            std::fprintf(stderr, "\r[%.*s%*s] %3d%% curve %d/%d", filled, "########################################",
                         kBarWidth - filled, "", percent, p.curve + 1, curves);
            std::fflush(stderr);
            barOpen = true;
        }
    }

    void Finished()
    {
        if (barOpen)
            std::fprintf(stderr, "\r[%.*s] 100%% %lld points\n", kBarWidth, "########################################",
                         static_cast<long long>(done));
        barOpen = false;
    }
};

bool ParseNumber(std::string_view text, double* value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(*value);
}

bool ParseRecord(const std::string& text, int32_t* record)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *record);
    return error == std::errc() && end == text.data() + text.size() && *record >= 1 && *record <= 65536;
}

}  // namespace

int CurvesCommand(Host& host, const CommandArgs& args)
{
    const Command& command = *FindCommand("curves");
    QimCurvesSettings settings{0, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue};
    std::string csvPath, pngPath;
    bool haveRecord = false;
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        double* target = arg == "--vce-max" ? &settings.vceMax
                         : arg == "--ic-max"  ? &settings.icMax
                         : arg == "--ib-max"  ? &settings.ibMax
                         : arg == "--ib-step" ? &settings.ibStep
                         : arg == "--vce-typ" ? &settings.vceTyp
                         : arg == "--temp"    ? &settings.temperature
                                              : nullptr;
        if (target != nullptr || arg == "--csv" || arg == "--png") {
            if (k + 1 == args.size()) {
                std::fprintf(stderr, "qimhost: %s needs a value\n", arg.c_str());
                return CommandUsage(command);
            }
            const std::string& value = args[++k];
            if (arg == "--png") {
                pngPath = value;
            } else if (target == nullptr) {
                csvPath = value;
            } else if (!ParseNumber(value, target)) {
                std::fprintf(stderr, "qimhost: %s needs a number, not \"%s\"\n", arg.c_str(), value.c_str());
                return CommandUsage(command);
            }
        } else if (!haveRecord && ParseRecord(arg, &settings.record)) {
            haveRecord = true;
        } else {
            return CommandUsage(command);
        }
    }
    if (!haveRecord)
        return CommandUsage(command);
    // The picture comes from the test bench window itself; the numbers below from the same sweep without it.
    if (!pngPath.empty() && DrawCurvesPng(host, settings, pngPath) != ExitOk)
        return ExitFailure;
    auto* curves = host.PluginEntry<QimTraCurvesFn>("QimTraCurves");
    if (curves == nullptr) {
        std::fprintf(stderr, "qimhost: %s\n", host.MissingEntry("QimTraCurves").c_str());
        return ExitFailure;
    }

    Run run;
    if (!csvPath.empty()) {
        run.csv = std::fopen(csvPath.c_str(), "wb");
        if (run.csv == nullptr) {
            std::fprintf(stderr, "qimhost: cannot write %s\n", csvPath.c_str());
            return ExitFailure;
        }
        std::fprintf(run.csv, "ib,vce,ic,vbe\n");
    }
    QimCurvesCallbacks callbacks{
        &run,
        [](void* c, const QimCurvesSettings* used) { static_cast<Run*>(c)->Started(*used); },
        [](void* c, const QimCurvesPoint* p) { static_cast<Run*>(c)->Point(*p); },
        [](void* c) { static_cast<Run*>(c)->Finished(); },
    };
    QimCurvesResult result{};
    const bool built = curves(&host.Table(), &host.Parameters(), &settings, &callbacks, &result);
    run.Finished();
    bool written = true;
    if (run.csv != nullptr)
        written = std::fclose(run.csv) == 0;
    if (!built) {
        std::fprintf(stderr, "qimhost: the test circuit of record %d could not be built\n", settings.record);
        return ExitFailure;
    }

    std::printf("%d curves, %lld points, %.2f Newton iterations per point\n", result.curves,
                static_cast<long long>(result.points),
                result.points > 0 ? static_cast<double>(result.newtonCalls) / static_cast<double>(result.points) : 0.0);
    if (!run.typical.empty()) {
        std::printf("At Vce = %.4g V:\n%6s %12s %12s %9s %9s\n", run.typical.front().vce, "curve", "Ib (A)", "Ic (A)",
                    "Vbe (V)", "Ic/Ib");
        for (const QimCurvesPoint& p : run.typical)
            std::printf("%6d %12.4e %12.4e %9.4f %9.4g\n", p.curve + 1, p.ibSet, p.ic, p.vbe,
                        p.ibSet > 0 ? p.ic / p.ibSet : 0.0);
    }
    std::fflush(stdout);
    if (!written) {
        std::fprintf(stderr, "qimhost: writing %s failed\n", csvPath.c_str());
        return ExitFailure;
    }
    return result.completed ? ExitOk : ExitFailure;
}

}  // namespace qimhost
