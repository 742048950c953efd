#include "host/StoredParts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "host/ErrorCount.h"
#include "contract/HostTools.h"
#include "contract/PluginExports.h"
#include "platform/Environment.h"
#include "platform/FilePath.h"
#include "platform/Text.h"

namespace qimhost {

namespace {

using GetCompoFn = decltype(GetCompo);

// Lengths may differ: std::equal with both ends given then answers false. The characters pass as
// unsigned char because std::tolower is undefined for negative values, which bytes above 127 can
// be.
bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

// The sample database of an installed qimhost (share/qimtra/examples beside
// bin/), empty when there is none: a qimhost run from its build tree has none.
std::string InstalledSamples()
{
#ifdef QIMHOST_SAMPLES_DIR
    const std::filesystem::path folder =
        (platform::PathFromUtf8(ExecutableFolder()) / QIMHOST_SAMPLES_DIR).lexically_normal();
    std::error_code failure;
    if (std::filesystem::is_regular_file(folder / "DBTrans.xml", failure))
        return platform::Utf8FromPath(folder);
#endif
    return {};
}

// Why the list came out empty, when the cause is plain: no database was chosen
// and the current folder holds none, while an installation has its samples.
void HintAtSamples(const Host& host)
{
    const std::optional<std::string> variable = platform::EnvironmentVariable("TABOR_DB_DIR");
    std::error_code failure;
    if (!host.Options().databaseFolder.empty() || (variable && !variable->empty()) ||
        std::filesystem::exists("DBTrans.xml", failure))
        return;
    const std::string samples = InstalledSamples();
    if (samples.empty())
        return;
    std::fprintf(stderr,
                 "qimhost: there is no DBTrans.xml in the current folder; the sample database is installed in %s "
                 "(qimhost --db %s list)\n",
                 samples.c_str(), samples.c_str());
}

}  // namespace

bool ListStored(Host& host, StoredList* list, std::string* error)
{
    auto* getCompo = host.PluginEntry<GetCompoFn>("GetCompo");
    if (getCompo == nullptr) {
        *error = host.MissingEntry("GetCompo");
        return false;
    }
    // A first buffer holds most lists. When the list fills it, the plug-in tells
    // the length the whole list needs (from the list it just made, without
    // loading the file again); one that cannot gets a buffer that doubles.
    std::u16string text;
    size_t errorLines = 0;
    {
        ErrorCount errors(host);
        auto* listLength = host.PluginEntry<QimTraListLengthFn>("QimTraListLength");
        for (int32_t size = 1 << 16;;) {
            std::vector<char16_t> buffer(static_cast<size_t>(size), u'\0');
            const size_t errorsBefore = errors.Count();  // only the listing kept counts
            getCompo(buffer.data(), size, host.Language(), 0);
            errorLines = errors.Count() - errorsBefore;
            const size_t length = platform::BoundedLength(buffer.data(), buffer.size());
            if (length + 1 < buffer.size() || size >= (1 << 26)) {
                text.assign(buffer.data(), length);
                break;
            }
            const int32_t needed = listLength != nullptr ? listLength(host.Language()) : 0;
            size = needed >= size ? std::min(needed, (1 << 26) - 1) + 1 : size * 2;
        }
    }

    const std::vector<std::u16string> items = platform::TerminatedItems(text);
    std::u16string caption = items.empty() ? u"" : items.front();
    if (!caption.empty() && caption.front() == u'P')
        caption.erase(0, 1);
    list->caption = platform::ToUtf8(caption);
    list->names.clear();
    for (size_t k = 1; k < items.size(); ++k)
        list->names.push_back(
            platform::ToUtf8(!items[k].empty() && items[k].front() == u'I' ? items[k].substr(1) : items[k]));
    list->errorLines = errorLines;
    if (list->names.empty())
        HintAtSamples(host);
    return true;
}

bool FindPart(const StoredList& list, const std::string& text, int32_t* record, std::string* error)
{
    const auto count = static_cast<int64_t>(list.names.size());
    int64_t number = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be a number: "2N2222A" stops after the 2 and is searched as a name, as
    // is a number too large for 64 bits.
    if (failure == std::errc() && end == text.data() + text.size()) {
        if (number >= 1 && number <= count) {
            *record = static_cast<int32_t>(number);
            return true;
        }
        *error = count == 0 ? "PART " + text + ": the database holds no transistor"
                            : "PART must be a number from 1 to " + std::to_string(count) +
                                  " (qimhost list shows them) or a stored name, not " + text;
        // A text that is a number is not tried as a name, even when it is out of range.
        return false;
    }
    // The exact pass covers the whole list first: with bc547 as record 1 and BC547 as record 2,
    // the text BC547 finds record 2.
    for (bool exact : {true, false}) {
        for (int64_t k = 0; k < count; ++k) {
            const std::string& name = list.names[static_cast<size_t>(k)];
            if (exact ? name == text : SameIgnoringCase(name, text)) {
                *record = static_cast<int32_t>(k + 1);
                return true;
            }
        }
    }
    *error = "no stored transistor is named \"" + text + "\" (qimhost list shows them)";
    return false;
}

}  // namespace qimhost
