#include "plugin/GeneralNumber.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/LocaleFormat.h"
#include "platform/Text.h"

namespace qimtra {

namespace {

constexpr int kMaxDigits = 15;

std::string General(double value, int digits)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

double Read(const std::string& text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

std::u16string GeneralDecimal(double value)
{
    std::string shortest = General(value, kMaxDigits);
    if (std::isfinite(value)) {
        const double target = Read(shortest);
        for (int digits = 1; digits < kMaxDigits; ++digits) {
            const std::string candidate = General(value, digits);
            if (Read(candidate) == target) {
                shortest = candidate;
                break;
            }
        }
    }
    std::u16string out = platform::FromUtf8(shortest);
    const char16_t separator = platform::DecimalSeparator();
    for (char16_t& c : out)
        if (c == u'.')
            c = separator;
    return out;
}

}  // namespace qimtra
