/*
 * Reads the separator, date and time forms from the C library's current locale and converts them
 * to UTF-16.
 */
#include "platform/LocaleFormat.h"

#include <clocale>

#include "platform/Text.h"

namespace platform {

namespace {

std::u16string Format(std::time_t when, const char* pattern)
{
    std::tm parts{};
    localtime_r(&when, &parts);
    char buffer[128];
    // Returns 0 when the text does not fit the buffer, which makes the result empty.
    const size_t n = std::strftime(buffer, sizeof buffer, pattern, &parts);
    return FromUtf8(std::string_view(buffer, n));
}

}  // namespace

char16_t DecimalSeparator()
{
    const std::lconv* conventions = std::localeconv();
    if (conventions == nullptr || conventions->decimal_point == nullptr ||
        conventions->decimal_point[0] == '\0')
        return u'.';
    const std::u16string separator = FromUtf8(conventions->decimal_point);
    // Just the first UTF-16 unit is used, since callers replace one character by one.
    return separator.empty() ? u'.' : separator[0];
}

std::u16string FormatDate(std::time_t when) { return Format(when, "%x"); }
std::u16string FormatTime(std::time_t when) { return Format(when, "%X"); }

}  // namespace platform
