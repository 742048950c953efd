#include "editor/ShowEditor.h"

#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QThread>

#include "editor/UtilTrU2.h"
#include "plugin/Messages.h"
#include "plugin/ToolObject.h"

namespace qimtra {

namespace {

// Qt ends the process when it finds no display; a plug-in must not take its
// host down, so without one the editor is refused with a report instead.
bool DisplayAvailable()
{
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0')
            return true;
    }
    return false;
}

// The tool object's DoClick opens the editor.
[[maybe_unused]] const bool installed = (SetToolWindow(&ShowParameterEditor), true);

}  // namespace

void ShowParameterEditor()
{
    std::unique_ptr<QApplication> ownApplication;
    if (QCoreApplication::instance() == nullptr) {
        if (!DisplayAvailable()) {
            ReportFault(u"DoClick", "no display to show the parameter editor on");
            return;
        }
        static int argc = 1;
        static char name[] = "QimTra";
        static char* argv[] = {name, nullptr};
        ownApplication = std::make_unique<QApplication>(argc, argv);
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        ReportFault(u"DoClick", "the host's Qt application has no widgets");
        return;
    } else if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        ReportFault(u"DoClick", "the editor can only open in the host's user-interface thread");
        return;
    }
    {
        TFenPTrU2 editor;
        editor.exec();
    }
    // Objects of the library left for the event loop to delete go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace qimtra
