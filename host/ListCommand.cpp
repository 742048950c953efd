// qimhost list: the stored transistors as the plug-in lists them to a host
// (GetCompo), with the record number the user places.
#include <cstdio>
#include <string>
#include <vector>

#include "host/Commands.h"
#include "plugin/Exports.h"
#include "platform/Text.h"

namespace qimhost {

namespace {

using GetCompoFn = decltype(GetCompo);

// Items of a ";"-terminated list; text after the last ";" is no item.
std::vector<std::u16string> Items(std::u16string_view text)
{
    std::vector<std::u16string> items;
    size_t start = 0;
    for (size_t end = text.find(u';'); end != std::u16string_view::npos; end = text.find(u';', start)) {
        items.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

}  // namespace

int ListCommand(Host& host, const CommandArgs& args)
{
    if (!args.empty())
        return CommandUsage(*FindCommand("list"));
    auto* getCompo = host.PluginEntry<GetCompoFn>("GetCompo");
    if (getCompo == nullptr) {
        std::fprintf(stderr, "qimhost: %s\n", host.MissingEntry("GetCompo").c_str());
        return ExitFailure;
    }

    size_t errors = 0;
    host.Messages().onLine = [&errors](std::u16string_view line) {
        if (line.substr(0, 5) == u"0101;")
            ++errors;
    };
    // A name holds at most 126 characters: grow the buffer while the list fills it.
    std::u16string text;
    for (int32_t size = 1 << 16;; size *= 2) {
        std::vector<char16_t> buffer(static_cast<size_t>(size), u'\0');
        errors = 0;
        getCompo(buffer.data(), size, host.Language(), 0);
        const size_t length = platform::BoundedLength(buffer.data(), buffer.size());
        if (length + 1 < buffer.size() || size >= (1 << 26)) {
            text.assign(buffer.data(), length);
            break;
        }
    }
    host.Messages().onLine = nullptr;

    const std::vector<std::u16string> items = Items(text);
    std::u16string caption = items.empty() ? u"" : items.front();
    if (!caption.empty() && caption.front() == u'P')
        caption.erase(0, 1);
    std::vector<std::u16string> names;
    for (size_t k = 1; k < items.size(); ++k)
        names.push_back(!items[k].empty() && items[k].front() == u'I' ? items[k].substr(1) : items[k]);

    std::printf("%s: %zu stored\n", platform::ToUtf8(caption).c_str(), names.size());
    for (size_t k = 0; k < names.size(); ++k)
        std::printf("%4zu  %s\n", k + 1, platform::ToUtf8(names[k]).c_str());
    std::fflush(stdout);
    return errors == 0 ? ExitOk : ExitFailure;
}

}  // namespace qimhost
