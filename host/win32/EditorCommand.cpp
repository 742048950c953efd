// qimhost editor and explore in the build without the plug-in's Qt windows
// (Windows, where there is no Qt). The editor is a Win32 window of the plug-in:
// the tool is clicked as a host would, and it opens over qimhost's window. The
// explore window shows the curve-tracer figure, which needs Qt: the plug-in
// answers with its one line saying so, and so does qimhost. draw is
// DrawCommand.cpp's, as on Linux.
#include <cstdio>
#include <string>

#include "host/Commands.h"
#include "platform/Text.h"
#include "contract/HostTools.h"

namespace qimhost {

namespace {

int ExploreAbsent()
{
    std::fprintf(stderr, "qimhost: explore is not part of this build: the explore window shows the curve-tracer "
                         "figure, which is drawn with Qt, which this build does not have\n");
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
    return ExploreAbsent();
}

}  // namespace qimhost
