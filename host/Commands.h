// qimhost's commands. Each command lives in its own file as a function
// int XCommand(Host&, const CommandArgs&) declared below, and has one line in
// the table of Commands.cpp; the host is started before the command runs.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/Host.h"
#include "testbench/HostCurves.h"

namespace qimhost {

using CommandArgs = std::vector<std::string>;  // the arguments after the command's name

// Exit codes of qimhost and of every command.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

struct Command {
    std::string_view name;
    std::string_view usage;  // arguments after the name, e.g. "NUMBER"
    std::string_view help;   // one line
    int (*run)(Host& host, const CommandArgs& args);
};

std::span<const Command> AllCommands();
const Command* FindCommand(std::string_view name);

// Prints "usage: qimhost [options] NAME USAGE" for a command to stderr and returns ExitUsage.
int CommandUsage(const Command& command);

int ListCommand(Host& host, const CommandArgs& args);
int AboutCommand(Host& host, const CommandArgs& args);
int InfoCommand(Host& host, const CommandArgs& args);
int PrintCommand(Host& host, const CommandArgs& args);
int EditorCommand(Host& host, const CommandArgs& args);
int DrawCommand(Host& host, const CommandArgs& args);
// The test bench window's charts of settings.record, drawn offscreen into `pngFile`
// (curves --png and draw).
int DrawCurvesPng(Host& host, const QimCurvesSettings& settings, const std::string& pngFile);
int CurvesCommand(Host& host, const CommandArgs& args);

}  // namespace qimhost
