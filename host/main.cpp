// qimhost, the reference host of the QimTra plug-in.
//   qimhost [options] COMMAND [ARGUMENTS]
#include <cstdio>
#include <string>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/Host.h"
#include "host/Usage.h"

using namespace qimhost;

// Answers what needs only the command table first (manual page, completion, version, help), before
// a Host is made. A command then runs in this order: parse, start the host, read the values, run.
int main(int argc, char** argv)
{
    Invocation invocation;
    std::string error;
    if (!ParseCommandLine(argc, argv, &invocation, &error))
        return UsageError(invocation.command, error);

    switch (invocation.generate) {
    case Invocation::Generate::ManPage: PrintManPage(stdout); return ExitOk;
    case Invocation::Generate::BashCompletion: PrintBashCompletion(stdout); return ExitOk;
    case Invocation::Generate::Nothing: break;
    }
    if (invocation.version) {
        PrintVersion(stdout);
        return ExitOk;
    }
    if (invocation.help) {
        // The command named help with --help gets the general help, like a line without a command.
        if (invocation.command != nullptr && invocation.command->name != "help")
            PrintCommandHelp(stdout, *invocation.command);
        else
            PrintHelp(stdout);
        return ExitOk;
    }
    if (invocation.command == nullptr) {
        // A missing command is a usage error, so the help goes to stderr and stdout stays empty
        // for a pipe.
        PrintHelp(stderr);
        return ExitUsage;
    }

    // These two must be copied before the Host is constructed from invocation.host.
    invocation.host.verbose = invocation.verbose;
    invocation.host.progress = invocation.progress;
    Host host(invocation.host);
    // Other commands receive a host that was not started.
    if (invocation.command->startsHost) {
        if (!host.Start(&error)) {
            std::fprintf(stderr, "qimhost: %s\n", error.c_str());
            return ExitFailure;
        }
        error.clear();
        // Comes after Start because it takes the running host. A usage error is reported with the
        // command, other failures with their message alone.
        const int read = ReadValues(host, &invocation, &error);
        if (read == ExitUsage)
            return UsageError(invocation.command, error);
        if (read != ExitOk) {
            std::fprintf(stderr, "qimhost: %s\n", error.c_str());
            return read;
        }
    }
    return invocation.command->run(host, invocation.args);
}
