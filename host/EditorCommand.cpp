// qimhost editor: what a user's click on the plug-in's tool does, the parameter
// editor opened through the tool object (the host grants leave).
// qimhost explore PART: the plug-in's explore window of a stored transistor.
// qimhost draw N --png FILE: the test bench window of stored transistor N on the
// offscreen platform, a whole measurement with its defaults, and its two charts
// saved as one PNG.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>


#include "host/Commands.h"
#include "host/QtApplication.h"
#include "platform/Text.h"
#include "contract/HostTools.h"

namespace qimhost {

namespace {

bool HasDisplay()
{
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(variable); value != nullptr && value[0] != '\0')
            return true;
    return false;
}

}  // namespace

int EditorCommand(Host& host, const CommandArgs&)
{
    if (!HasDisplay()) {
        std::fprintf(stderr, "qimhost: the editor needs a display (DISPLAY or WAYLAND_DISPLAY, or "
                             "QT_QPA_PLATFORM=offscreen)\n");
        return ExitFailure;
    }
    QtApplication application(host);
    host.ClickTool();
    return ExitOk;
}

int ExploreCommand(Host& host, const CommandArgs& args)
{
    if (!HasDisplay()) {
        std::fprintf(stderr, "qimhost: the explore window needs a display (DISPLAY or WAYLAND_DISPLAY, or "
                             "QT_QPA_PLATFORM=offscreen)\n");
        return ExitFailure;
    }
    auto* explore = host.PluginEntry<QimTraExploreFn>("QimTraExplore");
    if (explore == nullptr) {
        std::fprintf(stderr, "qimhost: %s\n", host.MissingEntry("QimTraExplore").c_str());
        return ExitFailure;
    }
    QtApplication application(host);
    if (!explore(&host.Table(), &host.Parameters(), args.Part())) {
        std::fprintf(stderr, "qimhost: record %d could not be explored\n", args.Part());
        return ExitFailure;
    }
    return ExitOk;
}

int DrawCurvesPng(Host& host, const QimCurvesSettings& settings, const std::string& pngFile, std::FILE* report)
{
    QtApplication application(host, /*offscreen=*/true);  // the charts are drawn without a screen
    auto* draw = host.PluginEntry<QimTraDrawCurvesFn>("QimTraDrawCurves");
    if (draw == nullptr) {
        std::fprintf(stderr, "qimhost: %s\n", host.MissingEntry("QimTraDrawCurves").c_str());
        return ExitFailure;
    }
    const std::u16string file = platform::FromUtf8(pngFile);
    if (!draw(&host.Table(), &host.Parameters(), &settings, file.c_str())) {
        std::fprintf(stderr, "qimhost: the charts of record %d could not be drawn into %s\n", settings.record,
                     pngFile.c_str());
        return ExitFailure;
    }
    std::fprintf(report, "charts: %s\n", pngFile.c_str());
    return ExitOk;
}

int DrawCommand(Host& host, const CommandArgs& args)
{
    const std::optional<std::string> png = args.Text("png");
    if (!png)
        return UsageError(args.Which(), "draw needs --png FILE");
    const double none = std::nan("");
    const QimCurvesSettings settings{args.Part(), none, none, none, none, none, none};
    return DrawCurvesPng(host, settings, *png);
}

}  // namespace qimhost
