// The host's explore entry of a plug-in library without the windows: the
// windows' library opens the window when it lies beside.
#include "contract/HostTools.h"
#include "platform/Export.h"
#include "plugin/ToolObject.h"
#include "plugin/WindowsLibrary.h"

QIM_EXPORT bool QimTraExplore(TabDll* PD, PTPa* Parms, int32_t record)
{
    if (auto* explore = qimtra::WindowsEntry<QimTraExploreFn>(PD, "QimTraExplore"))
        return explore(PD, Parms, record);
    qimtra::ReportWindowsAbsent(u"QimTraExplore");
    return false;
}
