#include "plugin/Description.h"
#include "plugin/ListingCache.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

#include "plugin/DatabaseLibrary.h"
#include "plugin/ExportGuard.h"
#include "contract/HostTools.h"
#include "contract/PluginExports.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "platform/Lock.h"
#include "platform/Module.h"
#include "platform/Text.h"

namespace qimtra {

namespace {

constexpr size_t kValueCount = 6;
constexpr std::u16string_view kDefaultPins = u"EBCS";
constexpr std::u16string_view kDefaultTolerance = u"0";

// Four letters, E, B, C and S each exactly once, in either case.
bool PinLettersValid(std::u16string_view pins)
{
    if (pins.size() != 4)
        return false;
    int seen[4] = {0, 0, 0, 0};
    for (char16_t c : pins) {
        switch (c) {
        case u'E': case u'e': ++seen[0]; break;
        case u'B': case u'b': ++seen[1]; break;
        case u'C': case u'c': ++seen[2]; break;
        case u'S': case u's': ++seen[3]; break;
        default: return false;
        }
    }
    return seen[0] == 1 && seen[1] == 1 && seen[2] == 1 && seen[3] == 1;
}

// A whole decimal number with an optional sign, from 0 to 100.
bool ToleranceValid(std::u16string_view text)
{
    size_t k = 0;
    if (k < text.size() && (text[k] == u'+' || text[k] == u'-'))
        ++k;
    if (k == text.size() || text.size() - k > 32)
        return false;
    std::string digits;
    for (; k < text.size(); ++k) {
        if (text[k] < u'0' || text[k] > u'9')
            return false;
        digits.push_back(static_cast<char>(text[k]));
    }
    long long value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec != std::errc())
        return false;  // too large to read
    if (text[0] == u'-')
        value = -value;
    return value >= 0 && value <= 100;
}

}  // namespace

std::u16string ListedName(std::u16string_view name)
{
    std::u16string shown = platform::EscapeControls(name);
    std::replace(shown.begin(), shown.end(), u';', u',');
    return shown;
}

namespace {

void ReportListLimit(DatabaseSession& session, int32_t stored)
{
    session.ReportDatabaseError(platform::FromUtf8(std::to_string(stored)) + u" records; only the first " +
                                platform::FromUtf8(std::to_string(MaxListedRecords)) +
                                u" are listed, as a placed component can name no more");
}

}  // namespace

ListedRecords ListStoredTransistors(char16_t* Buffer, int32_t Size, uint16_t NumLg, bool reportLimit)
{
    platform::LockGuard lock(LibraryLock());
    SetCurrentLanguage(NumLg);
    platform::BoundedText out(Buffer, Size);
    ListedRecords counts;
    // The items of `made` that the buffer holds whole; a missing buffer holds none.
    const auto counted = [&](const KeptListing& made) {
        counts.listed = made.ListedWithin(out.Writable() ? Size : 0);
        return counts;
    };

    // The list made before, while the file is the same: what the steps below
    // would write again, cut to this buffer as they would cut it.
    if (const KeptListing* kept = ValidListing(CurrentLanguage())) {
        out.Append(kept->text);
        counts.stored = kept->stored;
        counts.generation = kept->generation;
        counts.length = static_cast<int64_t>(kept->text.size());
        DatabaseSession session;
        if (reportLimit && kept->stored > MaxListedRecords)
            ReportListLimit(session, kept->stored);
        return counted(*kept);
    }

    const ListingStart identity = StartListing();
    KeptListing listing;
    listing.text = ChargeTexte(0);
    listing.itemEnds.push_back(static_cast<int64_t>(listing.text.size()));
    out.Append(listing.text);

    DatabaseSession session;
    if (!session.Load(Erreur::GetCompoLoadDB))
        return counted(listing);
    counts.stored = session.Records();
    if (platform::FindEntry(State().databaseLibrary, "ReadPCharDB") == nullptr) {
        ReportError(Erreur::GetCompoReadPChar);
        return counted(listing);  // a missing reader ends the operation before CloseDB
    }
    const int32_t listable = std::min(counts.stored, MaxListedRecords);
    for (int32_t r = 1; r <= listable; ++r) {
        const std::optional<std::u16string> name = session.ReadText(r, 1, Erreur::GetCompoReadPChar);
        if (!name)
            return counted(listing);
        const std::u16string item = u"I" + ListedName(std::u16string_view(*name).substr(0, 255)) + u";";
        listing.text += item;
        listing.itemEnds.push_back(static_cast<int64_t>(listing.text.size()));
        // Once the buffer is full, later items are dropped from it (and kept for the next caller).
        out.Append(item);
    }
    counted(listing);
    // Closed while the lock is still held: released first, another thread's
    // load could be closed under it and its list come out with empty names.
    if (session.Close(Erreur::GetCompoCloseDB)) {
        listing.stored = counts.stored;
        const auto length = static_cast<int64_t>(listing.text.size());
        counts.generation = KeepListing(identity, CurrentLanguage(), std::move(listing));
        if (counts.generation != 0)
            counts.length = length;
    }
    if (reportLimit && counts.stored > MaxListedRecords)
        ReportListLimit(session, counts.stored);
    return counts;
}

int32_t ListingLength(uint16_t NumLg)
{
    const ListedRecords made = ListStoredTransistors(nullptr, 0, NumLg, false);
    return made.generation != 0 ? static_cast<int32_t>(std::min<int64_t>(made.length + 1, std::numeric_limits<int32_t>::max())) : 0;
}

std::vector<std::u16string> CorrectValues(std::u16string_view typed)
{
    std::u16string_view tail;
    std::vector<std::u16string> values = platform::TerminatedItems(typed, &tail);
    // A list cut short: the unterminated text is the value the user meant, and
    // the values still missing take their defaults, so that the host always
    // gets the six.
    if (values.size() < kValueCount && !tail.empty())
        values.emplace_back(tail);
    while (values.size() < kValueCount)
        values.emplace_back(values.empty() ? kDefaultPins : kDefaultTolerance);

    if (!PinLettersValid(values[0]))
        values[0] = kDefaultPins;
    for (size_t v = 1; v < kValueCount; ++v)
        if (!ToleranceValid(values[v]))
            values[v] = kDefaultTolerance;
    return values;
}

}  // namespace qimtra

using namespace qimtra;

QIM_EXPORT void GetCompo(char16_t* Buffer, int32_t Size, uint16_t NumLg, uint16_t)
{
    GuardExport(u"GetCompo", [&] { ListStoredTransistors(Buffer, Size, NumLg); });
}

QIM_EXPORT int32_t QimTraListLength(uint16_t NumLg)
{
    return GuardExport<int32_t>(u"QimTraListLength", 0, [&] { return ListingLength(NumLg); });
}

QIM_EXPORT void GetValCompo(char16_t* Buffer, int32_t Size, int32_t, uint16_t NumLg)
{
    GuardExport(u"GetValCompo", [&] {
        platform::LockGuard lock(LibraryLock());
        SetCurrentLanguage(NumLg);
        platform::BoundedText out(Buffer, Size);
        out.Append(ChargeTexte(59));
        out.Append(u"stEBCS;");
        out.Append(ChargeTexte(60));
        for (uint16_t caption : {20, 22, 23, 24, 25}) {
            out.Append(ChargeTexte(caption));
            out.Append(u"ft0;");
            out.Append(ChargeTexte(21));
        }
    });
}

QIM_EXPORT void CtlValCompo(char16_t* Buffer, int32_t Size, int32_t, uint16_t NumLg)
{
    GuardExport(u"CtlValCompo", [&] {
        platform::LockGuard lock(LibraryLock());
        SetCurrentLanguage(NumLg);
        if (Buffer == nullptr || Size <= 0)
            return;
        const std::u16string typed(Buffer, platform::BoundedLength(Buffer, static_cast<size_t>(Size)));
        const std::vector<std::u16string> values = CorrectValues(typed);
        platform::BoundedText out(Buffer, Size);
        for (const std::u16string& value : values) {
            out.Append(value);
            out.Append(u";");
        }
    });
}
