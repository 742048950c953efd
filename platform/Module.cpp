#include "platform/Module.h"

#include <dlfcn.h>

namespace platform {

ModuleHandle LoadModule(const std::string& path, std::string* error)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && error != nullptr) {
        const char* message = dlerror();
        *error = message != nullptr ? message : "unknown dlopen failure";
    }
    return reinterpret_cast<ModuleHandle>(handle);
}

void UnloadModule(ModuleHandle module)
{
    if (module != 0)
        dlclose(reinterpret_cast<void*>(module));
}

void* FindEntry(ModuleHandle module, const char* name)
{
    if (module == 0 || name == nullptr)
        return nullptr;
    return dlsym(reinterpret_cast<void*>(module), name);
}

}  // namespace platform
