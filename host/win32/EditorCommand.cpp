// qimhost editor and explore in the build without the plug-in's Qt windows
// (Windows, where there is no Qt). The editor is a Win32 window of the plug-in:
// the tool is clicked as a host would, and it opens over qimhost's window. The
// explore window is not part of the build: the plug-in answers with its one
// line saying so. draw is DrawCommand.cpp's, as on Linux.
#include <cstdio>
#include <string>

#include "host/Commands.h"
#include "platform/Text.h"
#include "contract/HostTools.h"

namespace qimhost {

namespace {

int WindowsAbsent()
{
    std::fprintf(stderr, "qimhost: the plug-in's windows are not part of this build\n");
    return ExitFailure;
}

}  // namespace

int EditorCommand(Host& host, const CommandArgs&)
{
    host.ClickTool();
    return ExitOk;
}

int ExploreCommand(Host& host, const CommandArgs& args)
{
    if (auto* explore = host.PluginEntry<QimTraExploreFn>("QimTraExplore"))
        explore(&host.Table(), &host.Parameters(), args.Part());
    return WindowsAbsent();
}

}  // namespace qimhost
