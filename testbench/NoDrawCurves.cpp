// The host's chart entry in a build without the test bench window.
#include "platform/Export.h"
#include "plugin/ToolObject.h"
#include "contract/HostTools.h"

QIM_EXPORT bool QimTraDrawCurves(TabDll*, PTPa*, const QimCurvesSettings*, const char16_t*)
{
    qimtra::ReportWindowsAbsent(u"QimTraDrawCurves");
    return false;
}
