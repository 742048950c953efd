#include "plugin/GeneralNumber.h"

#include <charconv>
#include <system_error>

#include "platform/LocaleFormat.h"
#include "platform/Text.h"

namespace qimtra {

std::u16string GeneralDecimal(double value)
{
    // The general form rounds to 15 significant digits and drops trailing
    // zeros: no shorter text stands for the same 15-digit value.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    std::u16string out =
        platform::FromUtf8(result.ec == std::errc() ? std::string_view(text, result.ptr - text) : "");
    const char16_t separator = platform::DecimalSeparator();
    for (char16_t& c : out)
        if (c == u'.')
            c = separator;
    return out;
}

}  // namespace qimtra
