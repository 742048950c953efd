#include "host/QtApplication.h"

#include "platform/Module.h"
#include "platform/Program.h"

namespace qimhost {

namespace {

using StartFn = void*(bool verbose);
using EndFn = void(void* made);

// libqimhostqt beside the plug-in, loaded at the first command that needs Qt
// and kept (Qt does not unload); 0 when it is not there.
platform::ModuleHandle QtLibrary(const Host& host)
{
    static platform::ModuleHandle library = 0;
    if (library == 0) {
        const std::string folder = host.LibraryFolder();
        library = platform::LoadModule((folder.empty() ? std::string() : folder + "/") +
                                       platform::SharedLibraryFile("qimhostqt"));
    }
    return library;
}

}  // namespace

struct QtApplication::Made {
    EndFn* end = nullptr;
    void* made = nullptr;
};

QtApplication::QtApplication(const Host& host, bool offscreen)
{
    if (offscreen)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const platform::ModuleHandle library = QtLibrary(host);
    auto* start = platform::FindEntryAs<StartFn>(library, "QimhostQtStart");
    auto* end = platform::FindEntryAs<EndFn>(library, "QimhostQtEnd");
    if (start == nullptr || end == nullptr)
        return;  // without Qt the plug-in reports that it cannot draw
    made_ = new Made{end, start(host.Options().verbose)};
}

QtApplication::~QtApplication()
{
    if (made_ == nullptr)
        return;
    made_->end(made_->made);
    delete made_;
}

}  // namespace qimhost
