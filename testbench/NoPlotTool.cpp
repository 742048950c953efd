// The host's figure entry of a plug-in library without the windows: the
// windows' library draws the figure when it lies beside.
#include "contract/HostTools.h"
#include "platform/Export.h"
#include "plugin/ToolObject.h"
#include "plugin/WindowsLibrary.h"

QIM_EXPORT bool QimTraPlot(TabDll* PD, PTPa* Parms, const QimPlotRequest* request, QimPlotResult* result)
{
    if (auto* plot = qimtra::WindowsEntry<QimTraPlotFn>(PD, "QimTraPlot"))
        return plot(PD, Parms, request, result);
    if (result != nullptr) {
        *result = {};
        result->outcome = QimPlotFailed;
    }
    qimtra::ReportWindowsAbsent(u"QimTraPlot");
    return false;
}
