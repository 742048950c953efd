// The host's chart entry in the Windows build: the Win32 test bench window of
// a stored transistor, hidden, driven as a user drives it (the settings typed
// into its edits, Afficher pressed), a whole measurement, and its two charts
// written as one picture: BMP for a name ending in ".bmp", PNG otherwise.

#include "benchwindow/win32/FenTestTr.h"
#include "contract/HostTools.h"
#include "platform/Export.h"
#include "plugin/ExportGuard.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "testbench/BenchForm.h"
#include "testbench/ImportValues.h"
#include "testbench/TestBench.h"

using namespace qimtra;

QIM_EXPORT bool QimTraDrawCurves(TabDll* PD, PTPa* Parms, const QimCurvesSettings* settings,
                                 const char16_t* pngFile)
{
    return GuardExport(u"QimTraDrawCurves", false, [&] {
        if (settings == nullptr || pngFile == nullptr || pngFile[0] == u'\0')
            return false;
        ModuleState& state = State();
        state.libraryTable = PD;
        state.parameterBlock = Parms;
        if (!ImportRecord(settings->record))
            return false;
        TFenTestTr window;
        if (!window.Create(nullptr)) {
            ReportFault(u"QimTraDrawCurves", "the test bench window could not be made (is there a display?)");
            return false;
        }
        window.FormActivate();
        if (BenchState().DptTest == nullptr)
            return false;
        // Settings given by the host replace the defaults, as if typed.
        for (const auto& [name, text] : HostSettingTexts(*settings))
            window.SetText(name, text);
        SendMessageW(window.Control("Afficher"), BM_SETCHECK, BST_CHECKED, 0);
        window.AfficherClick();
        if (!window.Measuring())
            return false;
        // The thread's drawing calls are sent to this thread: pump until it has ended.
        while (window.Measuring()) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        return window.ExportChart(pngFile);
    });
}
