/*
 * Runs a whole measurement on behalf of a host and writes the resulting charts to a PNG file. It
 * opens the bench window, puts the host's settings into its edits, presses Afficher as a user
 * would and turns the event loop until the measurement thread has ended. The window's two pictures
 * are then joined with their axis numbers, encoded in memory and written out. The order matters:
 * activation sets up the bench and its edits, so the host's texts can only go in after it.
 */
#include "contract/HostTools.h"

#include <QApplication>

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QThread>

#include "platform/Export.h"
#include "platform/LocaleFormat.h"
#include "platform/OutputFile.h"
#include "plugin/ExportGuard.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "testbench/BenchForm.h"
#include "benchwindow/ChartScales.h"
#include "benchwindow/FenTestTr.h"
#include "testbench/ImportValues.h"
#include "benchwindow/TImage.h"
#include "testbench/TestBench.h"

using namespace qimtra;

QIM_EXPORT bool QimTraDrawCurves(TabDll* PD, PTPa* Parms, const QimCurvesSettings* settings,
                                 const char16_t* pngFile)
{
    return GuardExport(u"QimTraDrawCurves", false, [&] {
        if (settings == nullptr || pngFile == nullptr || pngFile[0] == u'\0')
            return false;
        // The cast gives null both when there is no application object and when it is a plain
        // QCoreApplication, which can hold no widgets. The || then keeps instance()->thread() from
        // being reached through a null pointer.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
            QThread::currentThread() != QCoreApplication::instance()->thread()) {
            ReportFault(u"QimTraDrawCurves", "the host has no Qt application in this thread");
            return false;
        }
        ModuleState& state = State();
        // AfficherClick takes both pointers from the module state when it creates the thread, so
        // they must be there before the click.
        state.libraryTable = PD;
        state.parameterBlock = Parms;
        if (!ImportRecord(settings->record))
            return false;
        // Being a local, the window is destroyed on each return below; its destructor stops a
        // running thread and releases the test circuit.
        TFenTestTr window;
        window.show();
        window.FormActivate();
        // Lets a pending window activation happen now: it calls FormActivate again, which can
        // rewrite the edits and would undo the host's texts if it came after them.
        QCoreApplication::processEvents();
        if (BenchState().DptTest == nullptr)
            return false;
        // Settings given by the host replace the defaults, as if typed.
        for (const auto& [name, text] : HostSettingTexts(*settings))
            window.findChild<QLineEdit*>(QLatin1String(name))->setText(QString::fromStdU16String(text));
        auto* afficher = window.findChild<QPushButton*>(QStringLiteral("Afficher"));
        // click() toggles the button and runs AfficherClick before it returns. A refused setting
        // starts no thread, so Measuring() is false right after it.
        afficher->click();
        if (!window.Measuring())
            return false;
        // The thread's drawing calls wait on this loop.
        while (window.Measuring())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        // The thread object frees itself through the event loop; done now, while the library is loaded.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The two charts as the window lays them out (the input chart over the
        // lower left corner of the output chart) with the numbers around them.
        const QImage charts = ChartsWithScales(window.findChild<TImage*>(QStringLiteral("HautTra"))->Picture(),
                                               window.findChild<TImage*>(QStringLiteral("BasTra"))->Picture(),
                                               BenchState().settings, platform::DecimalSeparator());
        // The picture is encoded in memory first, so a failed encoding never touches the target
        // file.
        QByteArray bytes;
        QBuffer png(&bytes);
        if (!png.open(QIODevice::WriteOnly) || !charts.save(&png, "PNG")) {
            ReportFault(u"QimTraDrawCurves", "the charts could not be drawn as a PNG picture");
            return false;
        }
        std::string why;
        if (!platform::WriteWholeFile(QString::fromUtf16(pngFile).toStdString(),
                                      std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &why)) {
            ReportFault(u"QimTraDrawCurves", why);
            return false;
        }
        return true;
    });
}
