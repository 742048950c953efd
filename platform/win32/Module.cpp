// Modules on Windows: HMODULEs from LoadLibraryW, entry points by GetProcAddress.
#include "platform/Module.h"

#include <windows.h>

#include "platform/Text.h"
#include "platform/win32/SystemMessage.h"

namespace platform {

namespace {

std::string LastErrorText()
{
    const DWORD code = GetLastError();
    return win32::SystemMessage(code) + " (error " + std::to_string(code) + ")";
}

}  // namespace

ModuleHandle LoadModule(const std::string& path, std::string* error)
{
    std::u16string wide = FromUtf8(path);
    // The altered search order needs the platform's own separators.
    for (char16_t& c : wide)
        if (c == u'/')
            c = u'\\';
    // The folder of the library is searched for the libraries it needs in turn.
    HMODULE module = LoadLibraryExW(reinterpret_cast<const wchar_t*>(wide.c_str()), nullptr,
                                    LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr && error != nullptr)
        *error = LastErrorText();
    return reinterpret_cast<ModuleHandle>(module);
}

void UnloadModule(ModuleHandle module)
{
    if (module != 0)
        FreeLibrary(reinterpret_cast<HMODULE>(module));
}

bool IsLoadedModule(ModuleHandle module)
{
    if (module == 0)
        return false;
    // An HMODULE is the base address of a loaded image: the module holding that
    // address must begin there. Any other number is no module.
    HMODULE found = nullptr;
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    return GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(module), &found) != 0 &&
           reinterpret_cast<ModuleHandle>(found) == module;
}

void* FindEntry(ModuleHandle module, const char* name)
{
    if (name == nullptr || !IsLoadedModule(module))
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(module), name));
}

}  // namespace platform
