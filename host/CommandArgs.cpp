/*
 * Keeps one command line's values in two maps keyed by option name, texts and numbers, beside the
 * positional texts and their record numbers. The two maps are filled separately: an option can be
 * present by its texts while its numbers are still unset. Readers that commands use first check
 * that the option is declared and abort if not; Texts, which serves the value reading step, skips
 * that check.
 */
#include "host/CommandArgs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/Commands.h"

namespace qimhost {

namespace {

// A command that reads an option its table does not declare is a mistake in
// qimhost itself: say so at once rather than read nothing.
void RequireDeclared(const Command* command, std::string_view option)
{
    // Global options count as declared for every command, and a null command has just those.
    if (FindOption(command, option) != nullptr)
        return;
    std::fprintf(stderr, "qimhost: internal error: the command %.*s reads an undeclared option --%.*s\n",
                 command != nullptr ? static_cast<int>(command->name.size()) : 0,
                 command != nullptr ? command->name.data() : "", static_cast<int>(option.size()), option.data());
    std::abort();
}

}  // namespace

bool CommandArgs::Has(std::string_view option) const
{
    RequireDeclared(command_, option);
    return texts_.find(option) != texts_.end();
}

std::optional<std::string> CommandArgs::Text(std::string_view option) const
{
    RequireDeclared(command_, option);
    const auto found = texts_.find(option);
    if (found == texts_.end() || found->second.empty())
        return std::nullopt;
    // The last occurrence wins: --out a.png --out b.png gives b.png.
    return found->second.back();
}

std::optional<double> CommandArgs::Number(std::string_view option) const
{
    const std::vector<double> numbers = Numbers(option);
    if (numbers.empty())
        return std::nullopt;
    return numbers.back();
}

std::vector<double> CommandArgs::Numbers(std::string_view option) const
{
    RequireDeclared(command_, option);
    const auto found = numbers_.find(option);
    return found == numbers_.end() ? std::vector<double>{} : found->second;
}

std::optional<int64_t> CommandArgs::Count(std::string_view option) const
{
    const std::optional<double> number = Number(option);
    if (!number)
        return std::nullopt;
    // The cast drops nothing for a Count option, whose numbers are stored from parsed whole
    // numbers.
    return static_cast<int64_t>(*number);
}

void CommandArgs::SetTexts(std::string_view option, std::vector<std::string> texts)
{
    texts_[std::string(option)] = std::move(texts);
}

const std::vector<std::string>* CommandArgs::Texts(std::string_view option) const
{
    const auto found = texts_.find(option);
    // Points into the map, so it holds until the same option is set again.
    return found == texts_.end() ? nullptr : &found->second;
}

void CommandArgs::SetNumbers(std::string_view option, std::vector<double> numbers)
{
    numbers_[std::string(option)] = std::move(numbers);
}

void CommandArgs::SetPart(size_t k, int32_t record)
{
    // Positions skipped over get 0, the value Part also gives for an argument without a record:
    // setting k = 1 first leaves 0 at k = 0.
    if (parts_.size() <= k)
        parts_.resize(k + 1, 0);
    parts_[k] = record;
}

}  // namespace qimhost
