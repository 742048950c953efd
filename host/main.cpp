// qimhost, the reference host of the QimTra plug-in.
//   qimhost [options] COMMAND [ARGUMENTS]
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/Host.h"
#include "host/Usage.h"
#include "platform/Text.h"

using namespace qimhost;

namespace {

// What a command needs that this build may lack, said plainly before anything
// starts: the datasheet fit is a library of its own (its TOML parser is not
// built for Windows), and the figure is drawn with the Qt windows' library.
const char* LackedByThisBuild(std::string_view command)
{
#ifndef QIMHOST_WITH_FIT
    if (command == "fit")
        return "fit is not part of this build: it has no datasheet fit library (qimfit), which is built on Linux only";
#endif
#ifndef QIMHOST_WITH_WINDOWS
    if (command == "plot")
        return "plot is not part of this build: the figure is drawn with Qt, which this build does not have";
#endif
    (void)command;
    return nullptr;
}

int Run(int argc, char** argv)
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
        if (invocation.command != nullptr && invocation.command->name != "help")
            PrintCommandHelp(stdout, *invocation.command);
        else
            PrintHelp(stdout);
        return ExitOk;
    }
    if (invocation.command == nullptr) {
        PrintHelp(stderr);
        return ExitUsage;
    }

    if (const char* lacked = LackedByThisBuild(invocation.command->name)) {
        std::fprintf(stderr, "qimhost: %s\n", lacked);
        return ExitFailure;
    }

    invocation.host.verbose = invocation.verbose;
    invocation.host.progress = invocation.progress;
    Host host(invocation.host);
    if (invocation.command->startsHost) {
        if (!host.Start(&error)) {
            std::fprintf(stderr, "qimhost: %s\n", error.c_str());
            return ExitFailure;
        }
        error.clear();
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

}  // namespace

#ifdef _WIN32
// The arguments as Windows keeps them, in UTF-16: the narrow ones lose every
// character outside the ANSI code page (a folder "Données" or "中文").
int wmain(int argc, wchar_t** wideArgs)
{
    std::vector<std::string> args;
    for (int k = 0; k < argc; ++k)
        args.push_back(platform::ToUtf8(reinterpret_cast<const char16_t*>(wideArgs[k])));
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return Run(argc, argv.data());
}
#else
int main(int argc, char** argv) { return Run(argc, argv); }
#endif
