#include "plugin/WindowsLibrary.h"

#include <mutex>
#include <string>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include "contract/PluginExports.h"
#include "plugin/ModuleState.h"
#include "plugin/ToolObject.h"
#include "platform/Program.h"

namespace qimtra {

namespace {

// The file of the windows' library: beside the file of this one.
std::string WindowsLibraryPath()
{
#ifndef _WIN32
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&WindowsLibraryPath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    const std::string self = info.dli_fname;
    const size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) +
           platform::SharedLibraryFile("QimTraWindows");
#else
    return {};  // the Windows build has no windows
#endif
}

}  // namespace

platform::ModuleHandle WindowsLibrary(TabDll* table)
{
    if (WindowsInBuild())
        return 0;
    // Loaded once and kept for the life of the process (Qt does not unload).
    static std::once_flag once;
    static platform::ModuleHandle windows = 0;
    std::call_once(once, [] {
        const std::string path = WindowsLibraryPath();
        if (!path.empty())
            windows = platform::LoadModule(path);
    });
    if (windows == 0)
        return 0;
    if (auto* electro = platform::FindEntryAs<PElectroFn>(windows, "PElectro")) {
        const ModuleState& state = State();
        electro(state.ownerWindow, state.hostWindow, CurrentLanguage(), table);
    }
    return windows;
}

}  // namespace qimtra
