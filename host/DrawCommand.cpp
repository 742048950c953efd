// qimhost draw N --png FILE: the test bench window of stored transistor N, a
// whole measurement with its defaults, and its two charts saved as one
// picture. With Qt the window is drawn on the offscreen platform and saved as
// a PNG with the charts' numbers; the Windows build draws its Win32 window
// unseen and writes the two charts as they are, PNG or (FILE ending in .bmp)
// BMP.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "contract/HostTools.h"
#include "host/Commands.h"
#include "host/QtApplication.h"
#include "platform/Text.h"

namespace qimhost {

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
