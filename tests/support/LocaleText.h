// Numbers and the process locale: the texts of the tests, written with '.',
// take the locale's decimal separator where the product writes through the
// locale; files that are written in the C form ('.') are read in that form
// whatever the locale (strtod and scanf would follow it).
#pragma once

#include <charconv>
#ifndef _WIN32
#include <langinfo.h>
#include <locale.h>
#endif
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/LocaleFormat.h"
#include "platform/Text.h"

namespace qimtest {

inline std::u16string WithSeparator(std::u16string text, char16_t separator)
{
    for (char16_t& c : text)
        if (c == u'.')
            c = separator;
    return text;
}

inline std::string WithSeparator(const std::string& text, char16_t separator)
{
    return platform::ToUtf8(WithSeparator(platform::FromUtf8(text), separator));
}

// As this process writes numbers through its locale now.
inline std::u16string WithLocaleSeparator(const std::u16string& text)
{
    return WithSeparator(text, platform::DecimalSeparator());
}
inline std::string WithLocaleSeparator(const std::string& text)
{
    return WithSeparator(text, platform::DecimalSeparator());
}

#ifndef _WIN32
// The separator of the locale that the environment names (LC_ALL, LC_NUMERIC,
// LANG): the one of a program started from here that sets its locale, even
// while this process itself still runs in the C locale.
inline char16_t EnvironmentSeparator()
{
    const locale_t named = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (named == static_cast<locale_t>(0))
        return u'.';
    const std::u16string radix = platform::FromUtf8(nl_langinfo_l(RADIXCHAR, named));
    freelocale(named);
    return radix.empty() ? u'.' : radix[0];
}
#endif

// A number in the C form at the start of `text`; the characters it takes, 0
// when there is none.
inline size_t ReadCNumber(std::string_view text, double* value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
    return result.ec == std::errc() ? static_cast<size_t>(result.ptr - text.data()) : 0;
}

// The numbers of a comma-separated row in the C form, one into each of `out`;
// false unless the row holds exactly that many.
inline bool ReadCsvNumbers(std::string_view row, std::initializer_list<double*> out)
{
    for (double* value : out) {
        const size_t taken = ReadCNumber(row, value);
        if (taken == 0)
            return false;
        row.remove_prefix(taken);
        if (!row.empty() && row.front() == ',')
            row.remove_prefix(1);
        else if (value != *(out.end() - 1))
            return false;
    }
    return row.empty() || row == "\r";
}

}  // namespace qimtest
