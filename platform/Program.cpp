/*
 * Asks the dynamic loader and Linux's /proc for the running program; a failed link read gives an
 * empty path.
 */
#include "platform/Program.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace platform {

ModuleHandle ThisProgram() { return reinterpret_cast<ModuleHandle>(dlopen(nullptr, RTLD_NOW)); }

std::string ProgramPath()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

}  // namespace platform
