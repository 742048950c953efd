#include "host/Commands.h"

#include <array>
#include <cstdio>

namespace qimhost {

namespace {

// The one table of commands, in the order --help lists them. A new command is
// a file of its own with its function (declared in Commands.h) and one line
// here; the commands still to come (info, print, curves, editor) are added the
// same way.
constexpr std::array kCommands{
    Command{"list", "", "print the stored transistors: number and name", &ListCommand},
    Command{"about", "", "print what the plug-in registered and the library table", &AboutCommand},
    Command{"info", "NUMBER", "place stored transistor NUMBER and print its summary and lead numbers",
            &InfoCommand},
    Command{"print", "", "print the plug-in's listing of the stored transistors", &PrintCommand},
    Command{"curves", "NUMBER [--vce-max V] [--ic-max A] [--ib-max A] [--ib-step A] [--vce-typ V] [--temp C] [--csv FILE] [--png FILE]",
            "run the test bench's sweep of stored transistor NUMBER: Ic(Vce) curves for steps of Ib", &CurvesCommand},
    Command{"draw", "NUMBER --png FILE",
            "draw the test bench's charts of stored transistor NUMBER (offscreen) into a PNG file", &DrawCommand},
    Command{"editor", "", "open the parameter editor as the plug-in's tool does", &EditorCommand},
};

}  // namespace

std::span<const Command> AllCommands() { return kCommands; }

const Command* FindCommand(std::string_view name)
{
    for (const Command& command : kCommands)
        if (command.name == name)
            return &command;
    return nullptr;
}

int CommandUsage(const Command& command)
{
    std::fprintf(stderr, "usage: qimhost [options] %.*s%s%.*s\n", static_cast<int>(command.name.size()),
                 command.name.data(), command.usage.empty() ? "" : " ", static_cast<int>(command.usage.size()),
                 command.usage.data());
    return ExitUsage;
}

}  // namespace qimhost
