/*
 * Converts between doubles and the texts of the window's edits. Numbers are formatted and parsed
 * in a fixed form with a point, and the local separator is exchanged only at the boundary.
 * ReadLocalNumber refuses the letters of NAN and INF, so those texts do not read back.
 */
#include "testbench/BenchText.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/LocaleFormat.h"

namespace qimtra {

std::u16string PasIbText(double value)
{
    if (!std::isfinite(value))
        return platform::WithLocalSeparator(std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF"));
    char buffer[40];
    // The longest result, such as -1.2346e-308, has 12 characters and fits the buffer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 4);
    std::string text(buffer, end.ptr);
    // to_chars writes at least two exponent digits; the pattern asks for one.
    const size_t e = text.find('e');
    // Skips the e and its sign. 1.5000e-05 becomes 1.5000e-5, while the last digit of e+00 stays,
    // giving e+0.
    size_t digits = e + 2;
    while (digits + 1 < text.size() && text[digits] == '0')
        text.erase(digits, 1);
    return platform::WithLocalSeparator(text);
}

std::u16string ShortNumberText(double value)
{
    if (!std::isfinite(value))
        return platform::WithLocalSeparator(std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF"));
    return platform::LocalNumber(value);
}

bool ReadLocalNumber(std::u16string_view text, double* value)
{
    const char16_t separator = platform::DecimalSeparator();
    size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    // With a comma as separator, 1,5 becomes 1.5 for the parser, but a typed point is refused, as
    // are blanks between digits.
    std::string ascii;
    for (size_t k = begin; k < end; ++k) {
        const char16_t c = text[k];
        if (c == separator)
            ascii += '.';
        else if ((c >= u'0' && c <= u'9') || c == u'e' || c == u'E' || c == u'+' || c == u'-')
            ascii += static_cast<char>(c);
        else
            return false;
    }
    if (ascii.empty())
        return false;
    double parsed = 0;
    const char* first = ascii.data();
    // from_chars does not accept a leading plus sign.
    if (*first == '+')
        ++first;
    const auto result = std::from_chars(first, ascii.data() + ascii.size(), parsed);
    // An overflow such as 1e999 fails here, and so does a text parsed only in part, such as 1e5-2.
    // The caller's value is then left as it was.
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size())
        return false;
    *value = parsed;
    return true;
}

}  // namespace qimtra
