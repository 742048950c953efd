/*
 * Words the questions, warnings and refusals around an export from plain arguments, without
 * touching the module state. TypeName serves both the replace question and the type warning, so a
 * type reads alike in them. The warning and the name check answer with an empty string when there
 * is nothing to object to, so a caller tests for emptiness.
 */
#include "editor/RecordChoice.h"

#include "platform/Text.h"

namespace qimtra {

namespace {

std::u16string Decimal(int64_t value) { return platform::FromUtf8(std::to_string(value)); }

bool Blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u00A0'; }

}  // namespace

std::u16string TypeName(int32_t type)
{
    if (type == 1)
        return u"NPN";
    if (type == 2)
        return u"PNP";
    return u"type " + Decimal(type);
}

std::u16string ReplaceQuestion(int32_t record, std::u16string_view name, int32_t type)
{
    return u"Replace record " + Decimal(record) + u", \u201C" + std::u16string(name) + u"\u201D (" + TypeName(type) +
           u"), with the edited values?";
}

std::u16string TypeWarning(int32_t record, int32_t type, std::u16string_view sourceName, int32_t sourceType)
{
    // A sourceType of 0 means the source's type is unknown, so nothing is said whatever the
    // record's type is.
    if (sourceType == 0 || sourceType == type)
        return {};
    return u"Warning: the edited values are those of \u201C" + std::u16string(sourceName) + u"\u201D, an " +
           TypeName(sourceType) + u"; record " + Decimal(record) + u" is a " + TypeName(type) +
           u" and stays one, with the physical data of an " + TypeName(sourceType) + u".";
}

std::u16string TrimmedName(std::u16string_view name)
{
    size_t start = 0, end = name.size();
    while (start < end && Blank(name[start]))
        ++start;
    while (end > start && Blank(name[end - 1]))
        --end;
    return std::u16string(name.substr(start, end - start));
}

std::u16string NameRefusal(std::u16string_view name, const std::vector<std::u16string>& names)
{
    // The checks run on the trimmed name: 126 characters with blanks around them pass, 127 do not.
    const std::u16string clean = TrimmedName(name);
    if (clean.empty())
        return u"The new record needs a name.";
    if (clean.size() > MaxNameLength)
        return u"A name holds at most " + Decimal(MaxNameLength) + u" characters.";
    if (clean.find(u';') != std::u16string::npos)
        return u"A name cannot hold \u201C;\u201D.";
    // The comparison is exact, case included. Positions count from 0 and records from 1, so a
    // match at k = 4 names record 5.
    for (size_t k = 0; k < names.size(); ++k)
        if (names[k] == clean)
            return u"Record " + Decimal(static_cast<int64_t>(k + 1)) + u" is already named \u201C" + clean + u"\u201D.";
    return {};
}

}  // namespace qimtra
