// The localized string table: texts identified by language * 1000 + index.
// Source format (UTF-8), one text per line:   <identifier><TAB>"<text>"
// Lines that are empty or start with '#' are skipped; the quotes keep leading
// and trailing blanks; inside them \" and \\ stand for a quote and a backslash.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace platform {

class StringTable {
public:
    StringTable() = default;
    explicit StringTable(std::string_view source);
    // The texts by identifier, as a module's resources hold them.
    explicit StringTable(std::unordered_map<uint32_t, std::u16string> texts) : texts_(std::move(texts)) {}

    // The text, or an empty text when the table lacks the identifier.
    std::u16string_view Find(uint32_t identifier) const;
    size_t Size() const { return texts_.size(); }

private:
    std::unordered_map<uint32_t, std::u16string> texts_;
};

}  // namespace platform
