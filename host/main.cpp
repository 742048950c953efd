// qimhost, the reference host of the QimTra plug-in.
//   qimhost [--lang N] [--db FOLDER] [--libdir FOLDER] COMMAND [ARGUMENTS]
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Commands.h"
#include "host/Host.h"

using namespace qimhost;

namespace {

void PrintHelp(std::FILE* out)
{
    std::fprintf(out,
                 "qimhost: the reference host of the QimTra transistor plug-in\n"
                 "\n"
                 "usage: qimhost [options] COMMAND [ARGUMENTS]\n"
                 "       qimhost help [COMMAND]\n"
                 "\n"
                 "options:\n"
                 "  --lang N        language number for the plug-in's texts (default 9, English;\n"
                 "                  1 Arabic, 4 Chinese, 7 German, 10 Spanish, 12 French, 13 Hebrew,\n"
                 "                  16 Italian, 17 Japanese, 22 Portuguese, 25 Russian, 33 Indonesian,\n"
                 "                  57 Hindi)\n"
                 "  --db FOLDER     folder of the transistor file DBTrans.xml (default: $TABOR_DB_DIR,\n"
                 "                  else the current folder)\n"
                 "  --libdir FOLDER folder of libQimTra.so and the family libraries (default: the\n"
                 "                  folder of qimhost)\n"
                 "  -h, --help      this help; after a command, that command's help\n"
                 "\n"
                 "commands:\n");
    for (const Command& command : AllCommands()) {
        std::string head(command.name);
        if (!command.usage.empty())
            head += " " + std::string(command.usage);
        // A long usage goes on a line of its own, the help indented below it.
        if (head.size() < 16)
            std::fprintf(out, "  %-16s%.*s\n", head.c_str(), static_cast<int>(command.help.size()),
                         command.help.data());
        else
            std::fprintf(out, "  %s\n  %-16s%.*s\n", head.c_str(), "", static_cast<int>(command.help.size()),
                         command.help.data());
    }
    std::fprintf(out,
                 "\n"
                 "The plug-in's messages go to stderr, one line each; results go to stdout.\n");
}

void PrintCommandHelp(const Command& command)
{
    std::printf("usage: qimhost [options] %.*s%s%.*s\n  %.*s\n", static_cast<int>(command.name.size()),
                command.name.data(), command.usage.empty() ? "" : " ", static_cast<int>(command.usage.size()),
                command.usage.data(), static_cast<int>(command.help.size()), command.help.data());
}

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "qimhost: %s\n(qimhost --help lists the options and commands)\n", message.c_str());
    return ExitUsage;
}

std::optional<uint16_t> ParseLanguage(const std::string& text)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long value = std::stoul(text);
    if (value > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

}  // namespace

int main(int argc, char** argv)
{
    HostOptions options;
    std::optional<std::string> commandName;
    CommandArgs commandArgs;
    bool help = false;
    bool optionsEnded = false;

    // Global options may stand before or after the command; "--" ends them.
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && (arg == "-h" || arg == "--help")) {
            help = true;
            continue;
        }
        std::string_view option;
        std::optional<std::string> value;
        if (!optionsEnded) {
            for (std::string_view name : {"--lang", "--db", "--libdir"}) {
                if (arg == name) {
                    option = name;
                    if (k + 1 >= argc)
                        return UsageError(std::string(name) + " needs a value");
                    value = argv[++k];
                } else if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
                           arg[name.size()] == '=') {
                    option = name;
                    value = arg.substr(name.size() + 1);
                }
                if (value)
                    break;
            }
        }
        if (value) {
            if (option == "--lang") {
                const auto language = ParseLanguage(*value);
                if (!language)
                    return UsageError("--lang needs a language number from 0 to 65535, not \"" + *value + "\"");
                options.language = *language;
            } else if (option == "--db") {
                if (value->empty())
                    return UsageError("--db needs a folder");
                options.databaseFolder = *value;
            } else {
                if (value->empty())
                    return UsageError("--libdir needs a folder");
                options.libraryFolder = *value;
            }
            continue;
        }
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-' && !commandName)
            return UsageError("unknown option " + arg);
        if (!commandName)
            commandName = arg;
        else
            commandArgs.push_back(arg);
    }

    if (!commandName || *commandName == "help") {
        if (commandName && !commandArgs.empty()) {
            const Command* command = FindCommand(commandArgs.front());
            if (command == nullptr)
                return UsageError("no command \"" + commandArgs.front() + "\"");
            PrintCommandHelp(*command);
            return ExitOk;
        }
        PrintHelp(stdout);
        return ExitOk;
    }
    const Command* command = FindCommand(*commandName);
    if (command == nullptr)
        return UsageError("no command \"" + *commandName + "\"");
    if (help) {
        PrintCommandHelp(*command);
        return ExitOk;
    }

    Host host(options);
    std::string error;
    if (!host.Start(&error)) {
        std::fprintf(stderr, "qimhost: %s\n", error.c_str());
        return ExitFailure;
    }
    return command->run(host, commandArgs);
}
