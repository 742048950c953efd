#include "platform/Module.h"

#include <dlfcn.h>
#include <link.h>

namespace platform {
namespace {

struct Search {
    const link_map* head;
    const void* handle;
    bool found;
};

// The first entry of the loader's list of loaded objects: the program's own, which
// stays loaded as long as the process.
const link_map* FirstLoadedObject()
{
    static const link_map* const head = [] {
        link_map* map = nullptr;
        void* self = dlopen(nullptr, RTLD_NOW);
        if (self == nullptr || dlinfo(self, RTLD_DI_LINKMAP, &map) != 0)
            return static_cast<link_map*>(nullptr);
        while (map->l_prev != nullptr)
            map = map->l_prev;
        return map;
    }();
    return head;
}

// Walks the list of loaded objects. dl_iterate_phdr holds the loader's list lock
// while it calls back, so no object is added or removed during the walk; nothing
// here may call into the loader.
int FindInLoadedObjects(dl_phdr_info*, size_t, void* data)
{
    auto* search = static_cast<Search*>(data);
    for (const link_map* map = search->head; map != nullptr; map = map->l_next)
        if (static_cast<const void*>(map) == search->handle) {
            search->found = true;
            break;
        }
    return 1;  // one walk of the list is enough
}

}  // namespace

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

bool IsLoadedModule(ModuleHandle module)
{
    if (module == 0)
        return false;
    // The loader's handle of an object is its entry in the list of loaded objects.
    Search search{FirstLoadedObject(), reinterpret_cast<const void*>(module), false};
    dl_iterate_phdr(FindInLoadedObjects, &search);
    return search.found;
}

void* FindEntry(ModuleHandle module, const char* name)
{
    if (name == nullptr || !IsLoadedModule(module))
        return nullptr;
    return dlsym(reinterpret_cast<void*>(module), name);
}

}  // namespace platform
