// qimhost plot PART: the curve-tracer figure of a stored transistor drawn by
// the plug-in into a PNG, SVG or PDF file: the bench's sweep at one or more
// temperatures, with a spread of sweeps under tolerances if asked. curves
// --out draws the same figure of its own sweeps.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "host/Commands.h"
#include "host/QtApplication.h"
#include "platform/Text.h"

namespace qimhost {

namespace {

// "1280x960": two whole numbers.
bool ParseSize(std::string_view text, int32_t* width, int32_t* height)
{
    // The number must fill its whole part: "12a" and an empty part fail, and so does a value too
    // large for int32_t.
    auto whole = [](std::string_view part, int32_t* value) {
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), *value);
        return !part.empty() && error == std::errc() && end == part.data() + part.size();
    };
    // Splits at the first x: "1280x960" gives 1280 and 960, while "1280x960x2" fails because
    // "960x2" is not a whole number.
    const size_t x = text.find_first_of("xX");
    return x != std::string_view::npos && whole(text.substr(0, x), width) && whole(text.substr(x + 1), height);
}

}  // namespace

// Completes a request whose settings and spread the caller has filled in; it is a copy, so the
// caller's own stays as it was. Results go to `report`, reasons to stderr. The number of
// temperatures is not checked here.
int DrawFigure(Host& host, const CommandArgs& args, QimPlotRequest request, const std::vector<double>& temperatures,
               std::FILE* report)
{
    request.width = QimPlotDefaultWidth;
    request.height = QimPlotDefaultHeight;
    if (const std::optional<std::string> size = args.Text("size");
        size && !ParseSize(*size, &request.width, &request.height))
        return UsageError(args.Which(), "--size is WIDTHxHEIGHT in pixels, as 1280x960, not \"" + *size + "\"");
    // Without --out the name comes from the record: record 7 gives plot-7.png.
    const std::string out = args.Text("out").value_or("plot-" + std::to_string(request.settings.record) + ".png");
    const std::u16string file = platform::FromUtf8(out);
    // The request holds bare pointers into `file` and `temperatures`, so both must outlive the
    // plug-in call.
    request.file = file.c_str();
    request.temperatures = temperatures.data();
    request.temperatureCount = static_cast<int32_t>(temperatures.size());

    auto* plot = host.PluginEntry<QimTraPlotFn>("QimTraPlot");
    if (plot == nullptr) {
        std::fprintf(stderr, "qimhost: %s\n", host.MissingEntry("QimTraPlot").c_str());
        return ExitFailure;
    }
    // Lives until the function returns, so that it exists during the whole plug-in call.
    QtApplication application(host, /*offscreen=*/true);  // the figure is drawn without a screen
    QimPlotResult result{};
    const bool written = plot(&host.Table(), &host.Parameters(), &request, &result);
    const std::string reason = platform::ToUtf8(result.reason);
    // A refusal is reported as a usage error; other failures go on to the plain failure code
    // below.
    if (result.outcome == QimPlotRefused)
        return UsageError(args.Which(), reason.empty() ? "the figure was refused" : reason);
    if (result.sweeps > 1)
        std::fprintf(report, "%d sweeps (%d completed) in %.3f s, %d at once\n", result.sweeps, result.completed,
                     result.sweepSeconds, result.threads);
    if (written)
        std::fprintf(report, "figure: %s\n", out.c_str());
    std::fflush(report);
    // Printed whether or not a figure was written, so a written file can still come with a remark.
    if (!reason.empty())
        std::fprintf(stderr, "qimhost: %s\n", reason.c_str());
    return written && result.outcome == QimPlotWritten ? ExitOk : ExitFailure;
}

int PlotCommand(Host& host, const CommandArgs& args)
{
    QimPlotRequest request{};
    request.settings = SweepSettings(args, std::numeric_limits<double>::quiet_NaN());
    const std::vector<double> temperatures = args.Numbers("temp");
    if (temperatures.size() > static_cast<size_t>(QimPlotMaxTemperatures))
        return UsageError(args.Which(), "--temp overlays at most " + std::to_string(QimPlotMaxTemperatures) +
                                            " temperatures, not " + std::to_string(temperatures.size()));
    // The order matters: a name's position is its index in request.tolerances, so tol-is fills
    // element 0 and tol-c element 4. Moving a name would send its value to another parameter.
    const char* tolerances[] = {"tol-is", "tol-bf", "tol-br", "tol-vcb", "tol-c"};
    for (size_t k = 0; k < std::size(tolerances); ++k) {
        request.tolerances[k] = static_cast<int32_t>(args.Count(tolerances[k]).value_or(0));
        // A tolerance without --spread ends the command as a usage error instead of being ignored.
        // An option not given leaves 0.
        if (args.Has(tolerances[k]) && !args.Has("spread"))
            return UsageError(args.Which(), std::string("--") + tolerances[k] + " needs --spread N");
    }
    // Defaults when the options are absent: no spread, seed 1 and 0 threads. The fixed seed means
    // that repeated runs without --seed hand the plug-in the same one.
    request.spread = static_cast<int32_t>(args.Count("spread").value_or(0));
    request.seed = static_cast<uint64_t>(args.Count("seed").value_or(1));
    request.threads = static_cast<int32_t>(args.Count("jobs").value_or(0));
    return DrawFigure(host, args, request, temperatures);
}

}  // namespace qimhost
