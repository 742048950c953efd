// The host's figure entry in a build without Qt.
#include "contract/HostTools.h"
#include "platform/Export.h"
#include "plugin/ToolObject.h"

QIM_EXPORT bool QimTraPlot(TabDll*, PTPa*, const QimPlotRequest*, QimPlotResult* result)
{
    if (result != nullptr) {
        *result = {};
        result->outcome = QimPlotFailed;
    }
    qimtra::ReportWindowsAbsent(u"QimTraPlot");
    return false;
}
