// The plug-in's explore entry for a host tool (qimhost explore): the record
// imported as the selector does, then the explore window, modal.
#include <QApplication>
#include <QThread>

#include "contract/HostTools.h"
#include "explorer/ExploreWindow.h"
#include "platform/Export.h"
#include "plugin/ExportGuard.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "testbench/ImportValues.h"

using namespace qimtra;

QIM_EXPORT bool QimTraExplore(TabDll* PD, PTPa* Parms, int32_t record)
{
    return GuardExport(u"QimTraExplore", false, [&] {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
            QThread::currentThread() != QCoreApplication::instance()->thread()) {
            ReportFault(u"QimTraExplore", "the host has no Qt application in this thread");
            return false;
        }
        ModuleState& state = State();
        state.libraryTable = PD;
        state.parameterBlock = Parms;
        if (!ImportRecord(record))
            return false;
        bool opened = false;
        {
            ExploreWindow window(PD, Parms);
            opened = window.Opened();
            if (opened)  // else nothing to explore: the reason went to the message window
                window.exec();
        }
        // Objects of the library left for the event loop to delete go now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return opened;
    });
}

static_assert(std::is_same_v<decltype(QimTraExplore), QimTraExploreFn>);
