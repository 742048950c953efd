// qimhost's Qt application, in a small library of its own that qimhost loads
// only for a command that shows windows or draws charts (QtApplication.cpp):
// the other commands never load Qt. Qt's own notes (a missing XDG_RUNTIME_DIR,
// font and platform remarks) are shown only when verbose; its critical and
// fatal messages always.
#include <cstdio>

#include <QApplication>

#include "platform/Export.h"

namespace {

bool showAll = false;

struct Made {
    int argc = 1;
    char name[8] = "qimhost";
    char* argv[2] = {name, nullptr};
    QApplication application{argc, argv};
};

}  // namespace

// Makes the application unless one exists; what it made (null: nothing).
QIM_EXPORT void* QimhostQtStart(bool verbose)
{
    showAll = verbose;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (showAll || type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    });
    return QCoreApplication::instance() == nullptr ? new Made : nullptr;
}

QIM_EXPORT void QimhostQtEnd(void* made)
{
    if (made == nullptr)
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete static_cast<Made*>(made);
}
