// The running program: its module handle, its file, and the file names of
// shared libraries on this platform.
#pragma once

#include <string>
#include <string_view>

#include "platform/Module.h"

namespace platform {

// The program itself as a module, so that its own entry points can be looked up.
ModuleHandle ThisProgram();
// Full path of the program's file; empty when it cannot be found.
std::string ProgramPath();

// File name of the shared library `base` on this platform: "QimTra" gives
// "QimTra.dll" on Windows and "libQimTra.so" elsewhere.
inline std::string SharedLibraryFile(std::string_view base)
{
#ifdef _WIN32
    return std::string(base) + ".dll";
#else
    return "lib" + std::string(base) + ".so";
#endif
}

}  // namespace platform
