// qimhost editor: what a user's click on the plug-in's tool does, the parameter
// editor opened through the tool object (the host grants leave).
// qimhost explore PART: the plug-in's explore window of a stored transistor.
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

}  // namespace qimhost
