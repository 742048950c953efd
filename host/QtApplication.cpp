#include "host/QtApplication.h"

#include <cstdio>

#include <QApplication>

namespace qimhost {

namespace {

void QuietQt(bool verbose)
{
    static bool showAll = false;
    showAll = verbose;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (showAll || type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    });
}

}  // namespace

struct QtApplication::Made {
    int argc = 1;
    char name[8] = "qimhost";
    char* argv[2] = {name, nullptr};
    QApplication application{argc, argv};
};

QtApplication::QtApplication(const Host& host)
{
    QuietQt(host.Options().verbose);
    if (QCoreApplication::instance() == nullptr)
        made_ = new Made;
}

QtApplication::~QtApplication()
{
    if (made_ == nullptr)
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete made_;
}

}  // namespace qimhost
