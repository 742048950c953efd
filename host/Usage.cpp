#include "host/Usage.h"

#include <string>
#include <vector>

#ifndef QIMHOST_VERSION
#define QIMHOST_VERSION "unknown"
#endif

namespace qimhost {

namespace {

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

std::string View(std::string_view text) { return std::string(text); }

std::string OptionHead(const Option& option)
{
    std::string head = option.shortName != 0 ? std::string("-") + option.shortName + ", " : std::string();
    head += "--" + View(option.name);
    if (!option.valueName.empty())
        head += " " + View(option.valueName);
    return head;
}

bool HasOptions(const Command& command)
{
    for (std::span<const Option> group : command.options)
        if (!group.empty())
            return true;
    return false;
}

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
    if (line.size() + 1 >= kColumn) {
        std::fprintf(out, "%s\n", line.c_str());
        line.clear();
    }
    line.resize(kColumn, ' ');
    size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view word = text.substr(start, end - start);
        if (!first && line.size() + 1 + word.size() > kWidth) {
            std::fprintf(out, "%s\n", line.c_str());
            line.assign(kColumn, ' ');
            first = true;
        }
        if (!first)
            line += ' ';
        line += word;
        first = false;
        start = end + 1;
    }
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
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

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
    for (const Option& option : options)
        std::fprintf(out, ".TP\n%s\n%s\n", RoffOptionHead(option).c_str(), Roff(option.help).c_str());
}

// The words completion offers after an option: files, folders, commands, or none.
const char* CompletionAction(Value kind)
{
    switch (kind) {
    case Value::File:
    case Value::FileOrStdout: return "file";
    case Value::Folder: return "folder";
    case Value::CommandName: return "command";
    case Value::Flag: return "";
    default: return "value";
    }
}

std::string Words(std::span<const Option> options, bool valuesOnly)
{
    std::string words;
    for (const Option& option : options) {
        if (valuesOnly && option.kind == Value::Flag)
            continue;
        words += (words.empty() ? "--" : " --") + View(option.name);
        if (!valuesOnly && option.shortName != 0)
            words += std::string(" -") + option.shortName;
    }
    return words;
}

}  // namespace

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
        std::fprintf(out, ".TP\n%s\n%s.\n", head.c_str(), Roff(command.help).c_str());
        if (command.arguments.empty() && !HasOptions(command))
            continue;
        std::fprintf(out, ".RS\n");
        for (const Argument& argument : command.arguments)
            std::fprintf(out, ".TP\n\\fI%s\\fR\n%s\n", Roff(argument.name).c_str(), Roff(argument.help).c_str());
        for (std::span<const Option> group : command.options)
            PrintRoffOptions(out, group);
        std::fprintf(out, ".RE\n");
    }
    std::fprintf(out,
                 ".SH ENVIRONMENT\n.TP\n.B TABOR_DB_DIR\nfolder of DBTrans.xml when \\-\\-db is not given.\n"
                 ".SH FILES\n.TP\n.I DBTrans.xml\nthe stored transistors; the installed sample lies in "
                 "share/qimtra/examples beside the installation's bin folder.\n"
                 ".SH EXIT STATUS\n0 when the command did its work, 1 when it failed (the reason is on stderr), "
                 "2 for a usage error.\n");
}

void PrintBashCompletion(std::FILE* out)
{
    std::string commands;
    for (const Command& command : AllCommands())
        commands += (commands.empty() ? "" : " ") + View(command.name);
    std::fprintf(out, "# bash completion of qimhost, written by `qimhost --bash-completion`.\n");
    std::fprintf(out, "_qimhost()\n{\n");
    std::fprintf(out, "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n");
    std::fprintf(out, "    local commands=\"%s\"\n", commands.c_str());
    std::fprintf(out, "    local global=\"%s\"\n", Words(GlobalOptions(), false).c_str());
    std::fprintf(out, "    local command=\"\" word k\n");
    std::fprintf(out, "    for ((k = 1; k < COMP_CWORD; k++)); do\n");
    std::fprintf(out, "        word=\"${COMP_WORDS[k]}\"\n");
    std::fprintf(out, "        case \" $commands \" in *\" $word \"*) command=\"$word\"; break ;; esac\n");
    std::fprintf(out, "    done\n");
    // What follows an option that takes a value.
    std::fprintf(out, "    case \"$prev\" in\n");
    std::vector<std::pair<std::string, std::string>> valueOptions;
    auto collect = [&valueOptions](std::span<const Option> options) {
        for (const Option& option : options) {
            if (option.kind == Value::Flag)
                continue;
            const std::string word = "--" + View(option.name);
            bool seen = false;
            for (const auto& entry : valueOptions)
                seen = seen || entry.first == word;
            if (!seen)
                valueOptions.emplace_back(word, CompletionAction(option.kind));
        }
    };
    collect(GlobalOptions());
    for (const Command& command : AllCommands())
        for (std::span<const Option> group : command.options)
            collect(group);
    for (const auto& [word, action] : valueOptions) {
        const std::string reply = action == "file"     ? "COMPREPLY=($(compgen -f -- \"$cur\"))"
                                  : action == "folder" ? "COMPREPLY=($(compgen -d -- \"$cur\"))"
                                                       : "COMPREPLY=()";
        std::fprintf(out, "        %s) %s; return ;;\n", word.c_str(), reply.c_str());
    }
    std::fprintf(out, "    esac\n");
    std::fprintf(out, "    local options=\"$global\"\n");
    std::fprintf(out, "    case \"$command\" in\n");
    for (const Command& command : AllCommands()) {
        std::string words;
        for (std::span<const Option> group : command.options) {
            const std::string more = Words(group, false);
            if (!more.empty())
                words += (words.empty() ? "" : " ") + more;
        }
        std::fprintf(out, "        %s) options=\"$global %s\" ;;\n", View(command.name).c_str(), words.c_str());
    }
    std::fprintf(out, "    esac\n");
    // The command's argument: stored parts (from `qimhost list` on the database named
    // on the line), files or commands.
    std::string parts, files;
    for (const Command& command : AllCommands()) {
        if (command.arguments.empty())
            continue;
        std::string& group = command.arguments.front().kind == Value::Part ? parts : files;
        if (command.arguments.front().kind == Value::Part || command.arguments.front().kind == Value::File)
            group += (group.empty() ? "" : " ") + View(command.name);
    }
    std::fprintf(out, "    if [[ \"$cur\" == -* ]]; then\n");
    std::fprintf(out, "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n");
    std::fprintf(out, "    elif [[ -z \"$command\" || \"$command\" == help ]]; then\n");
    std::fprintf(out, "        COMPREPLY=($(compgen -W \"$commands\" -- \"$cur\"))\n");
    std::fprintf(out, "    elif [[ \" %s \" == *\" $command \"* ]]; then\n", parts.c_str());
    std::fprintf(out, "        local db=()\n");
    std::fprintf(out, "        for ((k = 1; k < COMP_CWORD; k++)); do\n");
    std::fprintf(out, "            case \"${COMP_WORDS[k]}\" in\n");
    std::fprintf(out, "                --db) db=(--db \"${COMP_WORDS[k+1]}\") ;;\n");
    std::fprintf(out, "                --db=*) db=(\"${COMP_WORDS[k]}\") ;;\n");
    std::fprintf(out, "            esac\n");
    std::fprintf(out, "        done\n");
    std::fprintf(out, "        local parts\n");
    std::fprintf(out, "        parts=$(\"${COMP_WORDS[0]}\" \"${db[@]}\" list 2>/dev/null | awk 'NR > 1 {print $1; if (NF == 2) print $2}')\n");
    std::fprintf(out, "        COMPREPLY=($(compgen -W \"$parts\" -- \"$cur\"))\n");
    std::fprintf(out, "    elif [[ \" %s \" == *\" $command \"* ]]; then\n", files.c_str());
    std::fprintf(out, "        COMPREPLY=($(compgen -f -- \"$cur\"))\n");
    std::fprintf(out, "    else\n        COMPREPLY=()\n    fi\n");
    std::fprintf(out, "}\ncomplete -F _qimhost qimhost\n");
}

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
