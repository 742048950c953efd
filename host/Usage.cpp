/*
 * Turns the command table (GlobalOptions and AllCommands) into text for the terminal, for man and
 * for bash. The terminal help builds a head for an option or command and passes it with its help
 * text to PrintEntry, which sets the two in columns. The manual page walks the same table, but
 * escapes the texts through Roff and adds font markup around them. The completion collects words
 * and case arms from the table and puts them into a script template by key. An option added to the
 * table thus reaches these outputs without a change here.
 */
#include "host/Usage.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#ifndef QIMHOST_VERSION
// Used when the build defines no version. A definition from the build must be a quoted string,
// since it is printed through %s.
#define QIMHOST_VERSION "unknown"
#endif

namespace qimhost {

namespace {

// Limit for wrapped help lines. Beside the indent of 22 there is room for 57 characters; a longer
// single word is printed whole and passes the limit.
constexpr size_t kWidth = 79;
constexpr size_t kColumn = 22;  // where the help of an option or command starts

constexpr const char* kSummary = "the reference host of the QimTra transistor plug-in";

// What every help and the manual page say once, beside the tables.
constexpr const char* kNotes[] = {
    "Numbers are read as the windows read them: an SI prefix and a unit may follow "
    "(10m, 600mA, 2.5k, 1e-5, 25C).",
    "A PART is a stored transistor: its number in `qimhost list` or its name.",
    "The plug-in's errors go to stderr, its information lines only with -v; results go to stdout.",
    "Exit codes: 0 done, 1 failed, 2 usage error (the reason is printed).",
};

// The manual page's examples: a command line and what it does.
constexpr std::pair<const char*, const char*> kExamples[] = {
    {"qimhost --db /usr/share/qimtra/examples list", "the stored transistors of the installed sample database"},
    {"qimhost curves 2N2222A --ib-step 500u --vce-max 10", "the sweep of a part named by its name, in steps of 500 uA up to 10 V"},
    {"qimhost curves 1 --temp -40,25,125 --csv - > curves.csv", "every point at three temperatures, as CSV on standard output"},
    {"qimhost -v curves 3", "the sweep of record 3 with the plug-in's information lines (start and end of the measurement)"},
};

// Makes a copy because a string_view need not end in a null character, while callers pass the
// result to %s or join it with +.
std::string View(std::string_view text) { return std::string(text); }

// Gives "-v, --verbose" for an option with a short name and "--out FILE" for one with a value
// name. A shortName of 0 means that there is none.
std::string OptionHead(const Option& option)
{
    std::string head = option.shortName != 0 ? std::string("-") + option.shortName + ", " : std::string();
    head += "--" + View(option.name);
    if (!option.valueName.empty())
        head += " " + View(option.valueName);
    return head;
}

// Options come in groups and a group may be empty, so the presence of groups does not prove that
// there is an option to show.
bool HasOptions(const Command& command)
{
    for (std::span<const Option> group : command.options)
        if (!group.empty())
            return true;
    return false;
}

// Arguments that are not required stand in brackets, and the options are summed up in one word, as
// in "name PART [options]".
std::string CommandHead(const Command& command)
{
    std::string head = View(command.name);
    for (const Argument& argument : command.arguments)
        head += argument.required ? " " + View(argument.name) : " [" + View(argument.name) + "]";
    if (HasOptions(command))
        head += " [options]";
    return head;
}

// `text` wrapped at kWidth, its first line after `head` and the others indented to kColumn.
void PrintEntry(std::FILE* out, const std::string& head, std::string_view text)
{
    std::string line = "  " + head;
    // A head of 18 characters makes a line of 20 and leaves two blanks before the help column. One
    // of 19 would leave a single blank, so it gets a line of its own and the help starts below it.
    if (line.size() + 1 >= kColumn) {
        std::fprintf(out, "%s\n", line.c_str());
        line.clear();
    }
    // Pads the head to the help column, or builds the whole indent when the head was printed just
    // above.
    line.resize(kColumn, ' ');
    size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view word = text.substr(start, end - start);
        // With the line at 70 characters a word of 8 still fits (70 + 1 + 8 = 79), while a word of
        // 9 starts a new line. The first word on a line skips the test; otherwise an overlong word
        // would leave a line of blanks before it.
        if (!first && line.size() + 1 + word.size() > kWidth) {
            std::fprintf(out, "%s\n", line.c_str());
            line.assign(kColumn, ' ');
            first = true;
        }
        if (!first)
            line += ' ';
        line += word;
        first = false;
        // Steps over the space. After the last word end is text.size(), so start lies beyond the
        // text and the loop stops.
        start = end + 1;
    }
    // The loop prints a line when the next word does not fit, so the last one is still pending
    // here. With an empty help text this prints the head alone.
    std::fprintf(out, "%s\n", line.c_str());
}

void PrintOptions(std::FILE* out, const Command& command)
{
    for (std::span<const Option> group : command.options)
        for (const Option& option : group)
            PrintEntry(out, OptionHead(option), option.help);
}

// roff text: backslashes and minus signs escaped, no line starting with a control character.
std::string Roff(std::string_view text)
{
    std::string out;
    for (char c : text) {
        // Both need an escape: a bare backslash would begin a roff escape, and a bare minus may be
        // set as a typographic hyphen, which does not work when copied into a shell.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // \& has no width but keeps the dot or quote from being read as a roff request: ".x" becomes
    // "\&.x". The test covers the start of the text alone, so callers pass text without line
    // breaks.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

// The font markup goes around what Roff returns. Passing the finished head through Roff would
// escape the backslashes of \fB and \fR too and print them as text.
std::string RoffOptionHead(const Option& option)
{
    std::string head = option.shortName != 0 ? "\\fB\\-" + std::string(1, option.shortName) + "\\fR, " : "";
    head += "\\fB\\-\\-" + Roff(option.name) + "\\fR";
    if (!option.valueName.empty())
        head += " \\fI" + Roff(option.valueName) + "\\fR";
    return head;
}

void PrintRoffOptions(std::FILE* out, std::span<const Option> options)
{
    // .TP takes the following line as the tag and the text after it as the indented body, so the
    // head must stay on one line.
    for (const Option& option : options)
        std::fprintf(out, ".TP\n%s\n%s\n", RoffOptionHead(option).c_str(), Roff(option.help).c_str());
}

// The words completion offers after an option: files, folders, commands, or none.
const char* CompletionAction(Value kind)
{
    // PrintBashCompletion makes candidates from "file" and "folder"; after an option with another
    // kind of value the script offers nothing.
    switch (kind) {
    case Value::File:
    case Value::FileOrStdout: return "file";
    case Value::Folder: return "folder";
    case Value::CommandName: return "command";
    case Value::Flag: return "";
    default: return "value";
    }
}

// "--vce-max --ic-max -v --verbose": the words a user types for these options.
std::string Words(std::span<const Option> options)
{
    // Value names are left out, because compgen matches these words against what the user has
    // typed so far.
    std::string words;
    for (const Option& option : options) {
        words += (words.empty() ? "--" : " --") + View(option.name);
        if (option.shortName != 0)
            words += std::string(" -") + option.shortName;
    }
    return words;
}

}  // namespace

// The stream is a parameter because main prints this text to stdout when help was asked for and to
// stderr when the command is missing.
void PrintHelp(std::FILE* out)
{
    std::fprintf(out, "qimhost: %s\n\nusage: qimhost [options] COMMAND [ARGUMENTS]\n       qimhost help [COMMAND]\n\n",
                 kSummary);
    std::fprintf(out, "options:\n");
    for (const Option& option : GlobalOptions())
        PrintEntry(out, OptionHead(option), option.help);
    std::fprintf(out, "\ncommands:\n");
    for (const Command& command : AllCommands())
        PrintEntry(out, CommandHead(command), command.help);
    std::fprintf(out, "\n");
    for (const char* note : kNotes)
        std::fprintf(out, "%s\n", note);
}

// Shows the command's own arguments and options and points to the general help for the global
// ones. A section without entries is dropped together with its heading.
void PrintCommandHelp(std::FILE* out, const Command& command)
{
    std::fprintf(out, "usage: qimhost [options] %s\n  %s\n", CommandHead(command).c_str(), View(command.help).c_str());
    if (!command.arguments.empty()) {
        std::fprintf(out, "\narguments:\n");
        for (const Argument& argument : command.arguments)
            PrintEntry(out, View(argument.name), argument.help);
    }
    if (HasOptions(command)) {
        std::fprintf(out, "\noptions:\n");
        PrintOptions(out, command);
    }
    std::fprintf(out, "\nqimhost --help lists the options every command takes.\n");
}

void PrintVersion(std::FILE* out) { std::fprintf(out, "qimhost %s\n", QIMHOST_VERSION); }

// Writes roff source, where a line starting with a dot is a request. Texts from the table, the
// notes and the examples go through Roff; the format strings carry their escapes already, as in
// "qimhost \-".
void PrintManPage(std::FILE* out)
{
    std::fprintf(out, ".TH QIMHOST 1 \"\" \"qimhost %s\" \"User Commands\"\n", QIMHOST_VERSION);
    std::fprintf(out, ".SH NAME\nqimhost \\- %s\n", Roff(kSummary).c_str());
    std::fprintf(out, ".SH SYNOPSIS\n.B qimhost\n[\\fIoptions\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n.br\n"
                      ".B qimhost help\n[\\fICOMMAND\\fR]\n");
    std::fprintf(out, ".SH DESCRIPTION\n%s\n",
                 Roff("qimhost loads the QimTra plug-in (libQimTra.so) and the family libraries (libquorvis.so, "
                      "libtabor.so, libkp17.so), hands the plug-in its library table, message window and language, "
                      "registers the transistor kind and runs one command on the stored transistors of the file "
                      "DBTrans.xml.")
                     .c_str());
    for (const char* note : kNotes)
        std::fprintf(out, ".PP\n%s\n", Roff(note).c_str());
    std::fprintf(out, ".SH OPTIONS\nThese stand before or after the command.\n");
    PrintRoffOptions(out, GlobalOptions());
    std::fprintf(out, ".SH COMMANDS\n");
    for (const Command& command : AllCommands()) {
        std::string head = "\\fB" + Roff(command.name) + "\\fR";
        for (const Argument& argument : command.arguments)
            head += argument.required ? " \\fI" + Roff(argument.name) + "\\fR"
                                      : " [\\fI" + Roff(argument.name) + "\\fR]";
        if (HasOptions(command))
            head += " [\\fIoptions\\fR]";
        // The full stop is added here, so a command's help text in the table must not end with
        // one, or the page shows two.
        std::fprintf(out, ".TP\n%s\n%s.\n", head.c_str(), Roff(command.help).c_str());
        // .RS and .RE indent the arguments and options below their command and must stay paired. A
        // command with neither skips both.
        if (command.arguments.empty() && !HasOptions(command))
            continue;
        std::fprintf(out, ".RS\n");
        for (const Argument& argument : command.arguments)
            std::fprintf(out, ".TP\n\\fI%s\\fR\n%s\n", Roff(argument.name).c_str(), Roff(argument.help).c_str());
        for (std::span<const Option> group : command.options)
            PrintRoffOptions(out, group);
        std::fprintf(out, ".RE\n");
    }
    std::fprintf(out, ".SH EXAMPLES\n");
    for (const auto& [line, what] : kExamples)
        std::fprintf(out, ".TP\n.B %s\n%s\n", Roff(line).c_str(), Roff(what).c_str());
    // This block is finished roff with its minus signs escaped by hand; sent through Roff, its
    // backslashes would be escaped a second time.
    std::fprintf(out,
                 ".SH ENVIRONMENT\n.TP\n.B TABOR_DB_DIR\nfolder of DBTrans.xml when \\-\\-db is not given.\n"
                 ".SH FILES\n.TP\n.I DBTrans.xml\nthe stored transistors; the installed sample lies in "
                 "share/qimtra/examples beside the installation's bin folder.\n"
                 ".SH EXIT STATUS\n0 when the command did its work, 1 when it failed (the reason is on stderr), "
                 "2 for a usage error.\n");
}

// The completion script; each @NAME@ is filled from the command table.
constexpr std::string_view kCompletionScript = R"(# bash completion of qimhost, written by `qimhost --bash-completion`.
_qimhost()
{
    local cur="${COMP_WORDS[COMP_CWORD]}" prev="${COMP_WORDS[COMP_CWORD-1]}"
    local commands="@COMMANDS@"
    local global="@GLOBAL@"
    local command="" word k
    for ((k = 1; k < COMP_CWORD; k++)); do
        word="${COMP_WORDS[k]}"
        case " $commands " in *" $word "*) command="$word"; break ;; esac
    done
    # What follows an option that takes a value.
    case "$prev" in
@VALUES@    esac
    local options="$global"
    case "$command" in
@OPTIONS@    esac
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ -z "$command" || "$command" == help ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    elif [[ " @PART_COMMANDS@ " == *" $command "* ]]; then
        # Stored parts of the database named on the line: numbers, and names of one word.
        local db=()
        for ((k = 1; k < COMP_CWORD; k++)); do
            case "${COMP_WORDS[k]}" in
                --db) db=(--db "${COMP_WORDS[k+1]}") ;;
                --db=*) db=("${COMP_WORDS[k]}") ;;
            esac
        done
        local parts
        parts=$("${COMP_WORDS[0]}" "${db[@]}" list 2>/dev/null | awk 'NR > 1 {print $1; if (NF == 2) print $2}')
        COMPREPLY=($(compgen -W "$parts" -- "$cur"))
    elif [[ " @FILE_COMMANDS@ " == *" $command "* ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
    else
        COMPREPLY=()
    fi
}
complete -F _qimhost qimhost
)";

// The search resumes behind the inserted value, so a value that contains the key cannot make the
// loop run forever. The key must not be empty, since an empty one is found at every position.
void Fill(std::string& text, std::string_view key, const std::string& value)
{
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

// Puts one blank between words, the form that compgen -W and the script's " $commands " matches
// expect.
std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// Goes through the table once to gather the script's parts, then fills the template. The script
// looks at the word before the cursor first, so the value of an option is completed before
// options, commands or parts are considered.
void PrintBashCompletion(std::FILE* out)
{
    std::vector<std::string> commands, partCommands, fileCommands;
    std::string values, options;
    std::vector<std::string> seen;  // options with a value, each once
    auto addValues = [&](std::span<const Option> group) {
        for (const Option& option : group) {
            const std::string word = "--" + View(option.name);
            // Flags take no value and need no arm. An option shared by several commands gets one
            // arm, from its first appearance with a value, because the script's case on the
            // previous word does not look at the command.
            if (option.kind == Value::Flag || std::find(seen.begin(), seen.end(), word) != seen.end())
                continue;
            seen.push_back(word);
            const std::string action = CompletionAction(option.kind);
            // A file option --out gives the arm: --out) COMPREPLY=($(compgen -f -- "$cur"));
            // return ;;
            values += "        " + word + ") COMPREPLY=(" +
                      (action == "file" ? "$(compgen -f -- \"$cur\")" : action == "folder" ? "$(compgen -d -- \"$cur\")" : "") +
                      "); return ;;\n";
        }
    };
    addValues(GlobalOptions());
    for (const Command& command : AllCommands()) {
        commands.push_back(View(command.name));
        std::vector<std::string> words;
        for (std::span<const Option> group : command.options) {
            addValues(group);
            // Skipping empty groups keeps stray blanks out of the joined words.
            if (!group.empty())
                words.push_back(Words(group));
        }
        // One arm per command, such as: list) options="$global --x" ;; where $global is left for
        // the shell to expand. A command without options still gets its arm.
        options += "        " + View(command.name) + ") options=\"$global" + (words.empty() ? "" : " " + Joined(words)) +
                   "\" ;;\n";
        // The kind of the first argument decides how a bare word is completed: stored parts, asked
        // from qimhost list when the user presses Tab, or file names.
        if (!command.arguments.empty() && command.arguments.front().kind == Value::Part)
            partCommands.push_back(View(command.name));
        if (!command.arguments.empty() && command.arguments.front().kind == Value::File)
            fileCommands.push_back(View(command.name));
    }
    std::string script(kCompletionScript);
    // The order of these calls is free as long as no table text contains a key. "@COMMANDS@" does
    // not match inside "@PART_COMMANDS@", because an underscore and not @ stands before the word
    // there.
    Fill(script, "@COMMANDS@", Joined(commands));
    Fill(script, "@GLOBAL@", Words(GlobalOptions()));
    Fill(script, "@VALUES@", values);
    Fill(script, "@OPTIONS@", options);
    Fill(script, "@PART_COMMANDS@", Joined(partCommands));
    Fill(script, "@FILE_COMMANDS@", Joined(fileCommands));
    std::fputs(script.c_str(), out);
}

// Leaves the host unused: the text comes from the command table alone.
int HelpCommand(Host&, const CommandArgs& args)
{
    if (args.ArgumentCount() == 0) {
        PrintHelp(stdout);
        return ExitOk;
    }
    PrintCommandHelp(stdout, *FindCommand(args.Argument(0)));
    return ExitOk;
}

}  // namespace qimhost
