// Modules on Windows: HMODULEs from LoadLibraryW, entry points by GetProcAddress.
#include "platform/Module.h"

#include <windows.h>

#include "platform/Text.h"

namespace platform {

namespace {

std::string LastErrorText()
{
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 ? ToUtf8(std::u16string_view(reinterpret_cast<char16_t*>(text), length)) : "";
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message + " (error " + std::to_string(code) + ")";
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
