// One exit code for each kind of fault in writing a file, in every command:
// a target that cannot be written at all (refused before anything is written)
// is a usage error, a failure of the system while writing is a failure.
#pragma once

#include <cstdio>
#include <string>

#include "host/Commands.h"
#include "platform/OutputFile.h"

namespace qimhost {

inline int ExitCodeOf(platform::WriteFault fault)
{
    return fault == platform::WriteFault::Refused ? ExitUsage : ExitFailure;
}

// Prints the writer's reason ("cannot write PATH: why") and gives its exit code.
inline int ReportWriteFault(const std::string& error, platform::WriteFault fault)
{
    std::fprintf(stderr, "qimhost: %s\n", error.c_str());
    return ExitCodeOf(fault);
}

inline int ReportWriteFault(const platform::OutputFile& file)
{
    return ReportWriteFault(file.Error(), file.Fault());
}

}  // namespace qimhost
