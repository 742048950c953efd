/*
 * The constructor parses the whole source once, line by line, into a map that Find then only
 * reads. A line that does not parse is skipped silently and the rest still load.
 */
#include "platform/StringTable.h"

#include <charconv>

#include "platform/Text.h"

namespace platform {

StringTable::StringTable(std::string_view source)
{
    while (!source.empty()) {
        const size_t end = source.find('\n');
        std::string_view line = source.substr(0, end);
        source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        uint32_t identifier = 0;
        const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), identifier);
        if (error != std::errc())
            continue;
        std::string_view tail(rest, line.data() + line.size() - rest);
        const size_t open = tail.find('"');
        const size_t close = tail.rfind('"');
        // No quote at all gives npos, a single quote makes both positions equal; neither holds a
        // text.
        if (open == std::string_view::npos || close == open)
            continue;
        std::string text;
        for (size_t k = open + 1; k < close; ++k) {
            // A backslash right before the closing quote has nothing to escape and stays as it is.
            if (tail[k] == '\\' && k + 1 < close)
                ++k;
            text.push_back(tail[k]);
        }
        // A repeated identifier replaces the earlier text.
        texts_[identifier] = FromUtf8(text);
    }
}

std::u16string_view StringTable::Find(uint32_t identifier) const
{
    const auto found = texts_.find(identifier);
    if (found == texts_.end())
        return {};
    return found->second;
}

}  // namespace platform
