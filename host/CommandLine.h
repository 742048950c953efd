// qimhost's command line, parsed with CLI11 from the command table: the global
// options, the command and its arguments and options as texts. Numbers and
// parts are read once the libraries are loaded (ReadValues), since the math
// library reads the numbers and the database names the parts.
#pragma once

#include <string>

#include "host/CommandArgs.h"
#include "host/Commands.h"
#include "host/Host.h"

namespace qimhost {

struct Invocation {
    HostOptions host;
    bool verbose = false;
    bool progress = false;  // forced on a stderr that is not a terminal
    bool help = false;
    bool version = false;
    enum class Generate { Nothing, ManPage, BashCompletion } generate = Generate::Nothing;
    const Command* command = nullptr;  // null: none given
    CommandArgs args;
};

// Parses argv into *out. False for a usage error, with the reason in *error;
// out->command then names the command the error belongs to, if any.
bool ParseCommandLine(int argc, const char* const* argv, Invocation* out, std::string* error);

// Reads the numbers of the command's options through the math library and the
// parts through the stored transistors, and checks each against its range.
// ExitOk; ExitUsage with the reason (naming the option and the limit) in
// *error; ExitFailure when the libraries cannot read them.
int ReadValues(Host& host, Invocation* invocation, std::string* error);

}  // namespace qimhost
