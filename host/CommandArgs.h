// The values a command was given, already checked against the command table:
// numbers read and inside their ranges, parts resolved to record numbers. A
// command reads them by the option's long name (without "--").
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qimhost {

struct Command;

class CommandArgs {
public:
    CommandArgs() = default;
    explicit CommandArgs(const Command* command) : command_(command) {}

    const Command* Which() const { return command_; }

    // True when the option was given (a flag: set).
    bool Has(std::string_view option) const;
    bool Flag(std::string_view option) const { return Has(option); }
    // The text as given: texts, files ("-" for standard output) and folders.
    std::optional<std::string> Text(std::string_view option) const;
    std::optional<double> Number(std::string_view option) const;
    // Every number of a list option, in the order given; empty when not given.
    std::vector<double> Numbers(std::string_view option) const;
    std::optional<int64_t> Count(std::string_view option) const;

    // Positional arguments: the text as given, and for a Part its record number (from 1).
    size_t ArgumentCount() const { return arguments_.size(); }
    const std::string& Argument(size_t k) const { return arguments_.at(k); }
    int32_t Part(size_t k = 0) const { return k < parts_.size() ? parts_[k] : 0; }

    // Filled by the parser (texts) and by ReadValues (numbers, parts).
    void SetTexts(std::string_view option, std::vector<std::string> texts);
    const std::vector<std::string>* Texts(std::string_view option) const;
    void SetNumbers(std::string_view option, std::vector<double> numbers);
    void AddArgument(std::string text) { arguments_.push_back(std::move(text)); }
    void SetPart(size_t k, int32_t record);

private:
    const Command* command_ = nullptr;
    std::map<std::string, std::vector<std::string>, std::less<>> texts_;
    std::map<std::string, std::vector<double>, std::less<>> numbers_;
    std::vector<std::string> arguments_;
    std::vector<int32_t> parts_;
};

}  // namespace qimhost
