// The host's figure entry of a plug-in library without the Qt windows: the
// windows' library draws the figure when it lies beside. The Windows build has
// its windows in Win32, but the figure is drawn with Qt Charts.
#include "contract/HostTools.h"
#include "platform/Export.h"
#include "plugin/Messages.h"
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
#ifdef _WIN32
    qimtra::ReportFault(u"QimTraPlot", "the curve-tracer figure is drawn with Qt, which this build does not have");
#else
    qimtra::ReportWindowsAbsent(u"QimTraPlot");
#endif
    return false;
}
