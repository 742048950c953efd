// The host's explore entry of a plug-in library without the Qt windows: the
// windows' library opens the window when it lies beside. The Windows build
// has no explore window (it shows the Qt Charts figure).
#include "contract/HostTools.h"
#include "platform/Export.h"
#include "plugin/Messages.h"
#include "plugin/ToolObject.h"
#include "plugin/WindowsLibrary.h"

QIM_EXPORT bool QimTraExplore(TabDll* PD, PTPa* Parms, int32_t record)
{
    if (auto* explore = qimtra::WindowsEntry<QimTraExploreFn>(PD, "QimTraExplore"))
        return explore(PD, Parms, record);
#ifdef _WIN32
    qimtra::ReportFault(u"QimTraExplore", "the explore window shows the curve-tracer figure, which is drawn with Qt, "
                                          "which this build does not have");
#else
    qimtra::ReportWindowsAbsent(u"QimTraExplore");
#endif
    return false;
}
