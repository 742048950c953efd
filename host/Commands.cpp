#include "host/Commands.h"

#include <cstdio>

namespace qimhost {

namespace {

// ---------------------------------------------------------------------------
// The command table. Adding a command `foo` with its options:
//   1. write host/FooCommand.cpp with  int FooCommand(Host& host, const CommandArgs& args)
//      and declare it in Commands.h;
//   2. list its options in an array  constexpr Option kFooOptions[] = {...}  below
//      (long name, short letter or 0, value name, Value kind, one-line help, Range)
//      and its positional arguments in  constexpr Argument kFooArguments[] = {...};
//   3. add its line to kCommands:  {"foo", "one-line help", kFooArguments, {kFooOptions}, &FooCommand}.
// That is all: the parser, --help, `help foo`, the manual page and the bash
// completion come from this table. The command then reads args.Part(),
// args.Number("vce-max"), args.Numbers("temp"), args.Text("out"), args.Flag("all"),
// already checked: numbers are finite and inside their Range, parts are record
// numbers of the database in use. Checks that tie several options together
// stay in the command (with UsageError for the message and exit code 2).
// Options shared by several commands live in one array (kSweepOptions) that
// each of them names as its second group.
// ---------------------------------------------------------------------------

// The languages of the plug-in's string table.
constexpr int64_t kLanguages[] = {1, 4, 7, 9, 10, 12, 13, 16, 17, 22, 25, 33, 57};

constexpr Option kGlobalOptions[] = {
    {"lang", 0, "N", Value::Count,
     "language of the plug-in's texts (default 9, English; 1 Arabic, 4 Chinese, 7 German, 10 Spanish, "
     "12 French, 13 Hebrew, 16 Italian, 17 Japanese, 22 Portuguese, 25 Russian, 33 Indonesian, 57 Hindi)",
     {1, 57}, {}, kLanguages},
    {"db", 0, "FOLDER", Value::Folder,
     "folder of the transistor file DBTrans.xml (default: $TABOR_DB_DIR, else the current folder)"},
    {"libdir", 0, "FOLDER", Value::Folder,
     "folder of libQimTra.so and the family libraries (default: beside qimhost, then the installed ones)"},
    {"verbose", 'v', "", Value::Flag, "also print the plug-in's information lines (errors are always printed)"},
    {"progress", 0, "", Value::Flag, "show the progress bar even when stderr is not a terminal"},
    {"help", 'h', "", Value::Flag, "this help; after a command, that command's help"},
    {"version", 0, "", Value::Flag, "print qimhost's version and exit"},
};

// The test bench's settings; a setting not given takes the bench's default for the part.
constexpr Option kSweepOptions[] = {
    {"vce-max", 0, "V", Value::Number, "full-scale Vce, the end of every curve (up to 10 kV)", {0, 1e4, true}, "V"},
    {"ic-max", 0, "A", Value::Number, "full-scale Ic (up to 1 kA)", {0, 1e3, true}, "A"},
    {"ib-max", 0, "A", Value::Number, "largest base current (up to 100 A)", {0, 100, false}, "A"},
    {"ib-step", 0, "A", Value::Number, "step between the base currents of the curves", {0, 100, true}, "A"},
    {"vce-typ", 0, "V", Value::Number, "Vce of the table and of the transfer and input curves, inside the sweep",
     {0, 1e4, true}, "V"},
    {"temp", 0, "C[,C...]", Value::NumberList,
     "temperature in degrees Celsius (above -273.15, up to 1000); several, one sweep each: -40,25,125",
     {-273.15, 1000, true}, "C"},
};

constexpr Option kCurvesOptions[] = {
    {"csv", 0, "FILE", Value::FileOrStdout, "write every point (ib,vce,ic,vbe) to FILE; - for standard output"},
    {"png", 0, "FILE", Value::File, "draw the test bench window's two charts into FILE (offscreen)"},
    {"out", 0, "FILE", Value::File, "draw the curve-tracer figure into FILE: .png, .svg or .pdf"},
    {"size", 0, "WxH", Value::Text, "size of the figure in pixels (points in a PDF), default 1280x960"},
};

// The figure and the spread of sweeps whose transistor carries tolerances, as
// the values of a placed transistor do.
constexpr Option kPlotOptions[] = {
    {"out", 0, "FILE", Value::File, "the figure's file: .png, .svg or .pdf (default plot-PART.png)"},
    {"size", 0, "WxH", Value::Text, "size of the figure in pixels (points in a PDF), default 1280x960"},
    {"spread", 0, "N", Value::Count, "N more sweeps with the tolerances below, drawn as a band (1 to 1000)",
     {1, 1000}},
    {"tol-bf", 0, "%", Value::Count, "tolerance of the forward gain BetaF in the spread", {0, 100}},
    {"tol-br", 0, "%", Value::Count, "tolerance of the reverse gain BetaR in the spread", {0, 100}},
    {"tol-is", 0, "%", Value::Count, "tolerance of the saturation current IS0 in the spread", {0, 100}},
    {"tol-vcb", 0, "%", Value::Count, "tolerance of the collector-base breakdown voltage in the spread", {0, 100}},
    {"tol-c", 0, "%", Value::Count, "tolerance of the four capacitances in the spread", {0, 100}},
    {"seed", 0, "S", Value::Count, "seed of the tolerances' draws: the same seed, the same spread (default 1)",
     {0, 9007199254740992.0}},
    {"jobs", 0, "N", Value::Count, "sweeps run at once (default: one per core)", {1, 1024}},
};

constexpr Option kDrawOptions[] = {
    {"png", 0, "FILE", Value::File, "the PNG file to write (required)"},
};

constexpr Option kFitOptions[] = {
    {"add", 0, "", Value::Flag, "add the fitted transistor to the database as a new record"},
    {"replace", 0, "N", Value::Count, "replace stored transistor N with it (the fit starts from that record)",
     {1, 2147483647}},
    {"dry-run", 0, "", Value::Flag, "fit and report only; write nothing"},
};

constexpr Argument kFitArguments[] = {
    {"FILE", Value::File, true, "the transistor's datasheet, a TOML file (fit/README.md describes it; installed: share/doc/qimtra/fit/README.md)"},
};

constexpr Option kSpiceOptions[] = {
    {"subckt", 0, "", Value::Flag, "a subcircuit (pins collector, base, emitter) that reproduces the model exactly"},
    {"model", 0, "vbic|gp", Value::Text,
     "the card's kind: VBIC (LEVEL=4, with avalanche) or Gummel-Poon (default: the one whose predicted deviation is smaller)"},
    {"all", 0, "", Value::Flag, "every stored transistor, as one library (instead of PART)"},
    {"temp", 0, "C", Value::Number,
     "temperature in degrees Celsius the card is fitted at (default 25, the bench's; above -273.15, up to 1000)",
     {-273.15, 1000, true}, "C"},
    {"out", 0, "FILE", Value::FileOrStdout, "write to FILE, whole or not at all (default: standard output)"},
};

constexpr Argument kOptionalPartArgument[] = {
    {"PART", Value::Part, false, "a stored transistor: its number in `qimhost list` or its name"},
};

constexpr Argument kPartArgument[] = {
    {"PART", Value::Part, true, "a stored transistor: its number in `qimhost list` or its name"},
};

constexpr Argument kHelpArguments[] = {
    {"COMMAND", Value::CommandName, false, "the command to explain"},
};

constexpr Command kCommands[] = {
    {"list", "print the stored transistors: number and name", {}, {}, &ListCommand},
    {"about", "print what the plug-in registered and the library table", {}, {}, &AboutCommand},
    {"info", "place a stored transistor and print its summary and lead numbers", kPartArgument, {}, &InfoCommand},
    {"print", "print the plug-in's listing of the stored transistors", {}, {}, &PrintCommand},
    {"curves", "run the test bench's sweep of a stored transistor: Ic(Vce) curves for steps of Ib",
     kPartArgument, {kCurvesOptions, kSweepOptions}, &CurvesCommand},
    {"plot", "draw the curve-tracer figure of a stored transistor into a PNG, SVG or PDF file", kPartArgument,
     {kPlotOptions, kSweepOptions}, &PlotCommand},
    {"draw", "draw the test bench's charts of a stored transistor (offscreen) into a PNG file", kPartArgument,
     {kDrawOptions}, &DrawCommand},
    {"spice",
     "write a stored transistor for SPICE simulators: a VBIC or Gummel-Poon model card, or a subcircuit that "
     "reproduces the model exactly",
     kOptionalPartArgument, {kSpiceOptions}, &SpiceCommand},
    {"editor", "open the parameter editor as the plug-in's tool does", {}, {}, &EditorCommand},
    {"explore",
     "open a window with a track bar for each construction quantity and the temperature, and the curve-tracer "
     "figure redrawn as they move",
     kPartArgument, {}, &ExploreCommand},
    {"fit", "fit a transistor to a datasheet, print each point's residual, and add it or replace a stored one",
     kFitArguments, {kFitOptions}, &FitCommand},
    {"help", "print the help of qimhost or of one command", kHelpArguments, {}, &HelpCommand, false},
};

}  // namespace

std::span<const Command> AllCommands() { return kCommands; }

std::span<const Option> GlobalOptions() { return kGlobalOptions; }

const Command* FindCommand(std::string_view name)
{
    for (const Command& command : kCommands)
        if (command.name == name)
            return &command;
    return nullptr;
}

const Option* FindOption(const Command* command, std::string_view name)
{
    if (command != nullptr)
        for (std::span<const Option> group : command->options)
            for (const Option& option : group)
                if (option.name == name)
                    return &option;
    for (const Option& option : kGlobalOptions)
        if (option.name == name)
            return &option;
    return nullptr;
}

int UsageError(const Command* command, std::string_view message)
{
    std::fprintf(stderr, "qimhost: %.*s\n", static_cast<int>(message.size()), message.data());
    if (command != nullptr)
        std::fprintf(stderr, "(qimhost help %.*s shows its usage)\n", static_cast<int>(command->name.size()),
                     command->name.data());
    else
        std::fprintf(stderr, "(qimhost --help lists the options and commands)\n");
    return ExitUsage;
}

QimCurvesSettings SweepSettings(const CommandArgs& args, double Tempe)
{
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    return {.record = args.Part(),
            .VceMaxi = args.Number("vce-max").value_or(none),
            .IcMaxi = args.Number("ic-max").value_or(none),
            .IbMaxi = args.Number("ib-max").value_or(none),
            .PasIb = args.Number("ib-step").value_or(none),
            .VceTyp = args.Number("vce-typ").value_or(none),
            .Tempe = Tempe};
}

}  // namespace qimhost
