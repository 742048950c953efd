// The host's chart entry of a plug-in library without the test bench window:
// the windows' library draws the charts when it lies beside.
#include "platform/Export.h"
#include "plugin/ToolObject.h"
#include "plugin/WindowsLibrary.h"
#include "contract/HostTools.h"

QIM_EXPORT bool QimTraDrawCurves(TabDll* PD, PTPa* Parms, const QimCurvesSettings* settings, const char16_t* pngFile)
{
    if (auto* draw = qimtra::WindowsEntry<QimTraDrawCurvesFn>(PD, "QimTraDrawCurves"))
        return draw(PD, Parms, settings, pngFile);
    qimtra::ReportWindowsAbsent(u"QimTraDrawCurves");
    return false;
}
