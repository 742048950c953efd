// qimhost's commands and the one table of their arguments and options
// (Commands.cpp). The table drives everything a user sees of the command line:
// the parser, --help, `help COMMAND`, the manual page and the bash completion.
#pragma once

#include <array>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "host/CommandArgs.h"
#include "host/Host.h"
#include "contract/HostTools.h"

namespace qimhost {

// Exit codes of qimhost and of every command.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

// What an option or an argument takes. Numbers are read as the math library
// reads the texts of the windows ("10m", "600mA", "2.5k", "1e-5").
enum class Value {
    Flag,          // no value
    Number,        // one number, checked against the option's range
    NumberList,    // numbers separated by ',' (a decimal point, not a comma, inside): "-40,25,125"
    Count,         // a whole number, checked against the range
    Part,          // a stored transistor: its number in `qimhost list` or its name
    Text,          // any text the command checks itself
    File,          // a file name (completion offers files)
    FileOrStdout,  // a file to write, "-" for standard output
    Folder,        // a folder name (completion offers folders)
    CommandName,   // the name of one of qimhost's commands
};

// Where a number or a count must lie. The message names the option and these bounds.
struct Range {
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    bool lowOpen = false;  // true: the value must be above `low`, not equal to it
};
inline constexpr Range Anything{};
inline constexpr Range AboveZero{0.0, std::numeric_limits<double>::infinity(), true};
inline constexpr Range ZeroOrMore{0.0, std::numeric_limits<double>::infinity(), false};

struct Option {
    std::string_view name;      // long name without "--", also the key commands read it by
    char shortName;             // 0 for none
    std::string_view valueName; // shown in the help: "V", "A", "FILE"; empty for a flag
    Value kind;
    std::string_view help;      // one line
    Range range = Anything;
    // A Number's unit ("V", "A", "C"): a value may carry it after its prefix
    // ("600mA"), another unit is refused. Empty: the value carries none.
    std::string_view unit = {};
    // A Count that must be one of these (the languages of --lang); empty: any in range.
    std::span<const int64_t> choices = {};
};

struct Argument {
    std::string_view name;  // shown in the help: "PART"
    Value kind;
    bool required;
    std::string_view help;
};

struct Command {
    std::string_view name;
    std::string_view help;                       // one line
    std::span<const Argument> arguments;         // positional, in order
    std::array<std::span<const Option>, 2> options;  // the command's own, then a group it shares
    int (*run)(Host& host, const CommandArgs& args);
    bool startsHost = true;  // false: runs before any library is loaded (help)
};

std::span<const Command> AllCommands();
const Command* FindCommand(std::string_view name);
// Options that stand before or after any command: --lang, --db, --libdir, -v, ...
std::span<const Option> GlobalOptions();
// The option `name` of `command` or of the global table; null when there is none.
const Option* FindOption(const Command* command, std::string_view name);

// "qimhost: MESSAGE" and the hint to the command's help on stderr; returns ExitUsage.
int UsageError(const Command* command, std::string_view message);

// The bench settings of a command with the sweep options: the part, the values
// given, NaN (the bench's default for the part) for the others, and `temperature`.
QimCurvesSettings SweepSettings(const CommandArgs& args, double Tempe);

int ListCommand(Host& host, const CommandArgs& args);
int AboutCommand(Host& host, const CommandArgs& args);
int InfoCommand(Host& host, const CommandArgs& args);
int PrintCommand(Host& host, const CommandArgs& args);
int EditorCommand(Host& host, const CommandArgs& args);
int ExploreCommand(Host& host, const CommandArgs& args);
int DrawCommand(Host& host, const CommandArgs& args);
int CurvesCommand(Host& host, const CommandArgs& args);
int PlotCommand(Host& host, const CommandArgs& args);
int SpiceCommand(Host& host, const CommandArgs& args);
int HelpCommand(Host& host, const CommandArgs& args);  // runs without a started host
int FitCommand(Host& host, const CommandArgs& args);
// The test bench window's charts of settings.record, drawn offscreen into `pngFile`
// (curves --png and draw).
int DrawCurvesPng(Host& host, const QimCurvesSettings& settings, const std::string& pngFile,
                 std::FILE* report = stdout);
// The plug-in's curve-tracer figure of `settings` at `temperatures` (none: the
// setting's own) into the file of --out at the size of --size, as plot and
// curves --out draw it; `request` carries what else plot asks (the spread).
// Prints what ran and was written to `report`; exit code 2 when the plug-in refused it.
int DrawFigure(Host& host, const CommandArgs& args, QimPlotRequest request, const std::vector<double>& temperatures,
               std::FILE* report = stdout);

}  // namespace qimhost
