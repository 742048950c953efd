#include "plugin/WindowsLibrary.h"

#include <filesystem>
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

#ifndef _WIN32
// The file of the windows' library: beside the file of this one. The loader
// knows this library by the name it was loaded with, which may be relative to
// the folder that was current then; the host may change folder since. So the
// name is made absolute while the library is being loaded.
std::string FolderOfThisLibrary()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&FolderOfThisLibrary), &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] == '\0')
        return {};
    std::error_code failure;
    const std::filesystem::path self = std::filesystem::absolute(info.dli_fname, failure);
    return failure ? std::string() : self.parent_path().string() + "/";
}

const std::string folderOfThisLibrary = FolderOfThisLibrary();

std::string WindowsLibraryPath()
{
    return folderOfThisLibrary + platform::SharedLibraryFile("QimTraWindows");
}
#else
std::string WindowsLibraryPath() { return {}; }  // the Windows build has no windows
#endif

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
