/*
 * Turns argv into an Invocation in two passes and words the complaints for the user.
 * ParseCommandLine builds a CLI11 app from the command table, lets CLI11 fill plain text slots,
 * then checks counts and command names and copies the texts into CommandArgs. ReadValues runs
 * later, once a Host can read numbers and list the stored parts, and adds numbers and record
 * numbers to the same CommandArgs. Both passes stop at the first problem and leave its reason in
 * *error. CLI11 writes through references to the slots, so these must keep their addresses until
 * parsing ends.
 */
#include "host/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <vector>

#include "host/StoredParts.h"

namespace qimhost {

namespace {

// The texts CLI11 fills for one option of the table.
struct Slot {
    const Option* option;
    std::vector<std::string> texts;
    int64_t count = 0;  // flags
};

// One text is enough, as each positional argument of the table takes one word. An empty text
// counts as not given.
struct PositionalSlot {
    const Argument* argument;
    std::string text;
};

struct CommandSlots {
    const Command* command;
    // Owned by the parent CLI::App; null only until add_subcommand returns.
    CLI::App* app;
    // A deque, since growing it at the end leaves earlier elements in place; a vector could move
    // them away from the references CLI11 holds.
    std::deque<Slot> options;
    std::deque<PositionalSlot> arguments;
};

// Builds CLI11's comma-separated name list: verbose with the letter v gives "-v,--verbose", and db
// without a letter gives "--db".
std::string Names(const Option& option)
{
    std::string names = "--" + std::string(option.name);
    if (option.shortName != 0)
        names = std::string("-") + option.shortName + "," + names;
    return names;
}

void AddOption(CLI::App& app, Slot& slot)
{
    // A flag is bound to a counter, not to texts, so it consumes no following word.
    if (slot.option->kind == Value::Flag) {
        app.add_flag(Names(*slot.option), slot.count);
        return;
    }
    // One value per occurrence, never the following words; a repeated option
    // keeps every value (a list joins them, others take the last).
    app.add_option(Names(*slot.option), slot.texts)
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string Number(double value)
{
    char text[32];
    // %g drops trailing zeros, so a limit reads "-273.15" or "10000" rather than "10000.000000".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Words a range for the error messages, leaving out an infinite bound. The bounds {0, 1e4, true}
// become "above 0 and at most 10000".
std::string RangeWords(const Range& range)
{
    const bool low = std::isfinite(range.low), high = std::isfinite(range.high);
    if (low && high)
        return range.lowOpen ? "above " + Number(range.low) + " and at most " + Number(range.high)
                             : "from " + Number(range.low) + " to " + Number(range.high);
    if (low)
        return range.lowOpen ? "above " + Number(range.low) : Number(range.low) + " or more";
    if (high)
        return "at most " + Number(range.high);
    return "any number";
}

bool InRange(const Range& range, double value)
{
    // The finite test also refuses NaN and infinity for a range without bounds. The upper bound
    // itself is accepted.
    if (!std::isfinite(value) || value > range.high)
        return false;
    return range.lowOpen ? value > range.low : value >= range.low;
}

std::string ChoiceWords(std::span<const int64_t> choices)
{
    std::string words = "one of";
    for (size_t k = 0; k < choices.size(); ++k)
        words += (k == 0 ? " " : ", ") + std::to_string(choices[k]);
    return words;
}

// A list of choices replaces the range test: --lang 2 lies between 1 and 57 but is refused because
// 2 is not in the list.
bool Allowed(const Option& option, double value)
{
    if (option.choices.empty())
        return InRange(option.range, value);
    return std::find(option.choices.begin(), option.choices.end(), static_cast<int64_t>(value)) !=
               option.choices.end() &&
           value == std::floor(value);
}

// Must choose between range and choices as Allowed does, or the message would state a different
// rule from the one applied.
std::string AllowedWords(const Option& option)
{
    return option.choices.empty() ? RangeWords(option.range) : ChoiceWords(option.choices);
}

// The unit a number text carries, as the math library splits it: the letters
// after the last digit, less a leading SI prefix ("600mA" -> "A", "2.5k" -> "").
std::string UnitOfNumber(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    size_t start = text.size();
    // Bytes from 0x80 up count as letters so that a multi-byte UTF-8 character is never cut in the
    // middle.
    auto letter = [](unsigned char c) { return std::isalpha(c) != 0 || c >= 0x80; };  // UTF-8: °, µ, Ω
    while (start > 0 && letter(static_cast<unsigned char>(text[start - 1])))
        --start;
    std::string_view letters = text.substr(start);
    // Tested before the single letters, since "megV" would otherwise lose only its "m" as a prefix
    // and leave "egV".
    if (letters.size() >= 3 && (letters.substr(0, 3) == "meg" || letters.substr(0, 3) == "MEG" ||
                                letters.substr(0, 3) == "Meg"))
        return std::string(letters.substr(3));
    // Only one prefix letter is removed, and case matters here: "25C" keeps "C", while "10m"
    // leaves no unit at all.
    if (!letters.empty() && std::string_view("fpnumkKMGT").find(letters.front()) != std::string_view::npos)
        return std::string(letters.substr(1));
    for (std::string_view micro : {"\u00B5", "\u03BC"})  // the micro sign, Greek mu
        if (letters.starts_with(micro))
            return std::string(letters.substr(micro.size()));
    return std::string(letters);
}

// True when `unit` (as typed) is the option's unit or none; case is not
// significant, and a temperature may be written "°C" as well.
bool UnitFits(const Option& option, const std::string& unit)
{
    if (unit.empty())
        return true;
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    // An option without a unit refuses whatever letters remain after the prefix.
    if (option.unit.empty())
        return false;
    // With case ignored, "600ma" fits an option in A: the "m" was removed as a prefix and "a"
    // matches "A".
    return same(unit, option.unit) || (option.unit == "C" && same(unit, "\u00B0C"));
}

// Gives the wording for a unit mismatch. A unit new to the table needs its own branch here, or it
// is described as a plain number.
std::string Quantity(std::string_view unit)
{
    if (unit == "V")
        return "a voltage in V";
    if (unit == "A")
        return "a current in A";
    if (unit == "C")
        return "a temperature in \u00B0C";
    return "a plain number";
}

bool ParseCount(std::string_view text, double* value)
{
    int64_t whole = 0;
    // from_chars skips no blanks and takes no plus sign, and it reports overflow. Comparing end
    // with the end of the text refuses leftovers such as "3x".
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (failure != std::errc() || end != text.data() + text.size())
        return false;
    *value = static_cast<double>(whole);
    return true;
}

// Checks what can be checked without the libraries: values present, counts,
// command names. Numbers and parts wait for ReadValues.
bool CheckTexts(const Option& option, const std::vector<std::string>& texts, CommandArgs* args, std::string* error)
{
    const std::string name = "--" + std::string(option.name);
    for (const std::string& text : texts) {
        if (text.empty()) {
            *error = name + " needs " + (option.kind == Value::Folder ? "a folder" : "a value");
            return false;
        }
    }
    // Counts are converted here because they need only from_chars; the other kinds stay texts. For
    // example, --jobs 0 is refused with "--jobs must be from 1 to 1024, not 0".
    if (option.kind == Value::Count) {
        std::vector<double> numbers;
        for (const std::string& text : texts) {
            double value = 0;
            if (!ParseCount(text, &value)) {
                *error = name + " needs a whole number " + AllowedWords(option) + ", not " + Quoted(text);
                return false;
            }
            if (!Allowed(option, value)) {
                *error = name + " must be " + AllowedWords(option) + ", not " + text;
                return false;
            }
            numbers.push_back(value);
        }
        args->SetNumbers(option.name, std::move(numbers));
    }
    return true;
}

// "The following argument was not expected: X" and its kin, said for this command line.
std::string ExtraWords(const Command* command, const std::vector<std::string>& extras)
{
    // The caller must pass at least one extra; only the first is reported.
    const std::string& first = extras.front();
    // A lone "-" or "--" is treated as an ordinary word, not as an option.
    if (first.size() > 1 && first[0] == '-' && first != "--") {
        // Cuts off an attached value, so "--foo=3" is reported as "--foo". Without "=" the whole
        // word stays.
        const std::string option = first.substr(0, first.find('='));
        if (command == nullptr)
            return "unknown option " + option;
        return "unknown option " + option + " for " + std::string(command->name);
    }
    // With no command recognised, the first leftover word is taken to be a mistyped command name.
    if (command == nullptr)
        return "no command " + Quoted(first);
    if (command->arguments.empty())
        return std::string(command->name) + " takes no arguments, not " + Quoted(first);
    return "too many arguments for " + std::string(command->name) + ": " + Quoted(first);
}

std::string MismatchWords(const CLI::ParseError& failure)
{
    // "--temp: 1 required TEXT missing" names the option before the colon.
    const std::string what = failure.what();
    const size_t colon = what.find(':');
    if (colon != std::string::npos && what.compare(0, 1, "-") == 0) {
        const std::string option = what.substr(0, colon);
        // Searching from the colon onwards keeps the option's own name from matching.
        if (what.find("missing", colon) != std::string::npos)
            return option + " needs a value";
        return option + ": " + what.substr(colon + 2);
    }
    return what;
}

// The texts CLI11 collected for these options, checked, into *args.
bool TakeOptions(const std::deque<Slot>& slots, CommandArgs* args, std::string* error)
{
    for (const Slot& slot : slots) {
        if (slot.option->kind == Value::Flag) {
            // A set flag is stored under its name and an unset one is not stored, so presence
            // alone carries the answer.
            if (slot.count > 0)
                args->SetTexts(slot.option->name, {""});
        } else if (!slot.texts.empty()) {
            // Checked before it is stored, so a refused option never reaches *args as text;
            // options handled earlier stay there.
            if (!CheckTexts(*slot.option, slot.texts, args, error))
                return false;
            args->SetTexts(slot.option->name, slot.texts);
        }
    }
    return true;
}

// The command's positional arguments into *args; a required one missing is an
// error unless only the help was asked for.
bool TakeArguments(const CommandSlots& slots, bool help, CommandArgs* args, std::string* error)
{
    for (const PositionalSlot& slot : slots.arguments) {
        if (slot.text.empty()) {
            if (slot.argument->required && !help) {
                *error = std::string(slots.command->name) + " needs " + std::string(slot.argument->name) + " (" +
                         std::string(slot.argument->help) + ")";
                return false;
            }
            // Stopping, rather than skipping, keeps argument k of CommandArgs in step with entry k
            // of the table; ReadValues pairs them by that index.
            break;
        }
        if (slot.argument->kind == Value::CommandName && FindCommand(slot.text) == nullptr) {
            *error = "no command " + Quoted(slot.text);
            return false;
        }
        args->AddArgument(slot.text);
    }
    return true;
}

// CLI11 reads "--db=" as "--db" and takes the next word as its value: refused first.
bool EmptyInlineValue(int argc, const char* const* argv, std::string* error)
{
    for (int k = 1; k < argc; ++k) {
        const std::string_view word = argv[k];
        // After this separator words are arguments, so a trailing "=" there is ordinary text.
        if (word == "--")
            break;
        // The first "=" must also be the last character: "--db=" is caught, "--out=a=" is not.
        if (word.size() > 3 && word.starts_with("--") && word.find('=') == word.size() - 1) {
            const std::string name(word.substr(2, word.size() - 3));
            const Option* option = FindOption(nullptr, name);
            // The command is not known before parsing, so all are searched. The result only
            // decides between "a folder" and "a value" in the message.
            for (const Command& command : AllCommands())
                if (option == nullptr)
                    option = FindOption(&command, name);
            *error = "--" + name + " needs " +
                     (option != nullptr && option->kind == Value::Folder ? "a folder" : "a value");
            return true;
        }
    }
    return false;
}

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, Invocation* out, std::string* error)
{
    CLI::App app{"qimhost"};
    // Removes CLI11's built-in help option, leaving --help and -h free for the table's own entry.
    // Subcommands inherit this and the settings below when they are created, so all of them must
    // come before add_subcommand.
    app.set_help_flag();
    // Unknown words are kept instead of raising an error, so that ExtraWords can word the
    // complaint.
    app.allow_extras();
    // Lets a command pass on what it does not know, so that global options also work after it, as
    // in "list --lang 7".
    app.fallthrough();
    // No command is allowed, as in "qimhost --version". With the limit of one, "info" in "help
    // info" is an argument, not a second command.
    app.require_subcommand(0, 1);

    std::deque<Slot> globals;
    for (const Option& option : GlobalOptions())
        AddOption(app, globals.emplace_back(Slot{&option, {}}));
    int64_t manPage = 0, completion = 0;
    app.add_flag("--man-page", manPage);          // build-time generators, not in the help
    app.add_flag("--bash-completion", completion);

    std::deque<CommandSlots> commands;
    for (const Command& command : AllCommands()) {
        CommandSlots& slots = commands.emplace_back(CommandSlots{&command, nullptr, {}, {}});
        slots.app = app.add_subcommand(std::string(command.name), std::string(command.help));
        for (std::span<const Option> group : command.options)
            for (const Option& option : group)
                AddOption(*slots.app, slots.options.emplace_back(Slot{&option, {}}));
        for (const Argument& argument : command.arguments) {
            // Not marked as required for CLI11: TakeArguments does that check, so that "info
            // --help" works without a part.
            PositionalSlot& slot = slots.arguments.emplace_back(PositionalSlot{&argument, {}});
            slots.app->add_option(std::string(argument.name), slot.text);
        }
    }

    if (EmptyInlineValue(argc, argv, error))
        return false;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& failure) {
        for (const CommandSlots& slots : commands)
            if (slots.app->parsed())
                out->command = slots.command;
        *error = MismatchWords(failure);
        return false;
    }

    for (const CommandSlots& slots : commands)
        if (slots.app->parsed())
            out->command = slots.command;
    out->args = CommandArgs(out->command);
    // Global options are collected apart and copied into Invocation's fields; the command's own
    // args do not receive them.
    CommandArgs globalArgs(nullptr);
    if (!TakeOptions(globals, &globalArgs, error))
        return false;
    // Must be set before TakeArguments runs below, which uses it to excuse a missing argument.
    out->help = globalArgs.Flag("help");
    out->version = globalArgs.Flag("version");
    out->verbose = globalArgs.Flag("verbose");
    out->progress = globalArgs.Flag("progress");
    // The manual page wins when both generator flags are given.
    out->generate = manPage > 0      ? Invocation::Generate::ManPage
                    : completion > 0 ? Invocation::Generate::BashCompletion
                                     : Invocation::Generate::Nothing;
    // The cast loses nothing, because Allowed has already limited the value to the listed
    // languages, at most 57.
    if (const auto language = globalArgs.Count("lang"))
        out->host.language = static_cast<uint16_t>(*language);
    out->host.databaseFolder = globalArgs.Text("db").value_or("");
    out->host.libraryFolder = globalArgs.Text("libdir").value_or("");

    std::vector<std::string> extras = app.remaining();
    // The separator is not an argument itself; if nothing follows it, no error is raised.
    if (!extras.empty() && extras.front() == "--")
        extras.erase(extras.begin());
    if (!extras.empty()) {
        *error = ExtraWords(out->command, extras);
        return false;
    }
    // Without a command no entry matches, and the parse succeeds with the global options alone.
    for (const CommandSlots& slots : commands)
        if (slots.command == out->command)
            return TakeOptions(slots.options, &out->args, error) &&
                   TakeArguments(slots, out->help, &out->args, error);
    return true;
}

int ReadValues(Host& host, Invocation* invocation, std::string* error)
{
    const Command* command = invocation->command;
    CommandArgs& args = invocation->args;
    if (command == nullptr)
        return ExitOk;
    for (std::span<const Option> group : command->options) {
        for (const Option& option : group) {
            const std::vector<std::string>* texts = args.Texts(option.name);
            // Skips options that were not given and kinds that need no library; counts were
            // already stored while parsing.
            if (texts == nullptr || (option.kind != Value::Number && option.kind != Value::NumberList))
                continue;
            const std::string name = "--" + std::string(option.name);
            std::vector<std::string> items;
            if (option.kind == Value::NumberList) {
                // Splits each occurrence at its commas and joins the pieces in order: "--temp
                // -40,25 --temp 125" gives -40, 25 and 125. An empty piece, as after a final
                // comma, is kept and handed to ReadNumber.
                for (const std::string& text : *texts)
                    for (size_t start = 0;;) {
                        const size_t comma = text.find(',', start);
                        items.push_back(text.substr(start, comma - start));
                        if (comma == std::string::npos)
                            break;
                        start = comma + 1;
                    }
            } else {
                // The last occurrence wins: "--vce-max 10 --vce-max 20" reads 20.
                items.push_back(texts->back());
            }
            std::vector<double> numbers;
            for (const std::string& item : items) {
                double value = 0;
                if (!host.ReadNumber(item, &value, error)) {
                    // A reason in *error is taken as a library failure. Without one the typed text
                    // is at fault, which makes it a usage error.
                    if (!error->empty())
                        return ExitFailure;
                    *error = name + " needs a number (such as 10m, 600mA, 2.5k or 1e-5), not " + Quoted(item);
                    return ExitUsage;
                }
                // Catches a readable number of the wrong quantity: "--ic-max 5V" leaves the unit
                // "V", which does not fit A.
                if (const std::string unit = UnitOfNumber(item); !UnitFits(option, unit)) {
                    *error = name + " takes " + Quantity(option.unit) + ", not " + Quoted(item) + " (" + unit + ")";
                    return ExitUsage;
                }
                if (!InRange(option.range, value)) {
                    *error = name + " must be " + RangeWords(option.range) + ", not " + item;
                    return ExitUsage;
                }
                numbers.push_back(value);
            }
            // Reached only when every item of the option has passed, so no partial list is stored.
            args.SetNumbers(option.name, std::move(numbers));
        }
    }
    // Filled at the first Part argument and reused for later ones; a command given no part never
    // lists the stored transistors here.
    std::optional<StoredList> stored;
    // Bounded by the arguments actually given as well, since an optional part may be absent;
    // Part() then returns 0.
    for (size_t k = 0; k < args.ArgumentCount() && k < command->arguments.size(); ++k) {
        if (command->arguments[k].kind != Value::Part)
            continue;
        if (!stored) {
            stored.emplace();
            if (!ListStored(host, &*stored, error))
                return ExitFailure;
        }
        int32_t record = 0;
        // A part that cannot be found is the user's error, whereas failing to list the stored ones
        // above is a failure of the host.
        if (!FindPart(*stored, args.Argument(k), &record, error))
            return ExitUsage;
        args.SetPart(k, record);
    }
    return ExitOk;
}

}  // namespace qimhost
