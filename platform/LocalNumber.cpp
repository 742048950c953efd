/*
 * Writes numbers with std::to_chars, which ignores the locale, and then swaps in the locale's
 * decimal separator.
 */
#include "platform/LocaleFormat.h"

namespace platform {

std::u16string WithLocalSeparator(std::string_view text)
{
    const char16_t separator = DecimalSeparator();
    std::u16string out;
    out.reserve(text.size());
    for (char c : text)
        out += c == '.' ? separator : static_cast<char16_t>(c);
    return out;
}

std::u16string LocalNumber(double value, std::chars_format format, std::optional<int> precision)
{
    char text[64];
    // Without a precision the format argument has no effect.
    const std::to_chars_result result = precision ? std::to_chars(text, text + sizeof text, value, format, *precision)
                                                  : std::to_chars(text, text + sizeof text, value);
    // Reached when 64 characters are too few, as for 1e70 in fixed format.
    if (result.ec != std::errc())
        return {};
    return WithLocalSeparator(std::string_view(text, static_cast<size_t>(result.ptr - text)));
}

}  // namespace platform
