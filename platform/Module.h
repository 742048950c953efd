// Loaded shared objects and entry-point lookup by name. Entry points are looked
// up at every use and never cached, so a caller always sees the module as it is.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

using ModuleHandle = uint64_t;  // 0 = no module

// Loads a shared object; returns 0 and sets *error on failure.
ModuleHandle LoadModule(const std::string& path, std::string* error = nullptr);
void UnloadModule(ModuleHandle module);

// Whether `module` is the handle of an object loaded now: a handle that never was one,
// or whose library has been unloaded, is not.
bool IsLoadedModule(ModuleHandle module);

// The entry point `name` of `module`, or null when the module is 0, is not a loaded
// module (IsLoadedModule) or lacks the entry.
void* FindEntry(ModuleHandle module, const char* name);

template <class Function>
Function* FindEntryAs(ModuleHandle module, const char* name)
{
    return reinterpret_cast<Function*>(FindEntry(module, name));
}

}  // namespace platform
