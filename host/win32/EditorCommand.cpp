// qimhost editor and draw in the build without the plug-in's windows (Windows,
// where there is no Qt): the tool is clicked as a host would, and the plug-in
// answers with its one line saying that the windows are not part of the build.
#include <cstdio>
#include <string>

#include "host/Commands.h"
#include "platform/Text.h"
#include "testbench/DrawCurves.h"

namespace qimhost {

namespace {

int WindowsAbsent()
{
    std::fprintf(stderr, "qimhost: the plug-in's windows are not part of this build\n");
    return ExitFailure;
}

}  // namespace

int EditorCommand(Host& host, const CommandArgs& args)
{
    if (!args.empty())
        return CommandUsage(*FindCommand("editor"));
    host.ClickTool();
    return WindowsAbsent();
}

int DrawCurvesPng(Host& host, const QimCurvesSettings& settings, const std::string& pngFile)
{
    if (auto* draw = host.PluginEntry<QimTraDrawCurvesFn>("QimTraDrawCurves"))
        draw(&host.Table(), &host.Parameters(), &settings, platform::FromUtf8(pngFile).c_str());
    return WindowsAbsent();
}

int DrawCommand(Host& host, const CommandArgs& args)
{
    if (args.size() != 3 || args[1] != "--png" || args[2].empty())
        return CommandUsage(*FindCommand("draw"));
    return WindowsAbsent();
}

}  // namespace qimhost
