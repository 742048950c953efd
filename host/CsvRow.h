// One row of qimhost's CSV files: numbers as printf's "%.9g" writes them,
// comma-separated, ending in a newline, without printf's format parsing,
// locale lookup and multi-precision digit loop.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/DecimalDigits.h"

namespace qimhost {

// "%.9g" of `value` into [out, end) (room for 16 characters); the end of the text.
// The nine digits come from one long-double scaling (platform/DecimalDigits.h);
// zero, infinities, NaN and the rare value near a halfway point go to to_chars'
// fixed-precision form, which does printf's multi-precision work.
inline char* FormatNineDigits(char* out, char* end, double value)
{
    platform::DecimalDigits rounded;
    if (!platform::RoundedDecimalDigits(value, 9, &rounded))
        return std::to_chars(out, end, value, std::chars_format::general, 9).ptr;
    uint32_t n = rounded.digits;
    const int exponent = rounded.exponent;
    char digits[9];
    for (int k = 8; k >= 0; --k) {
        digits[k] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    int count = 9;
    while (count > 1 && digits[count - 1] == '0')
        --count;

    char* o = out;
    if (value < 0.0)
        *o++ = '-';
    if (exponent >= -4 && exponent < 9) {
        if (exponent < 0) {
            *o++ = '0';
            *o++ = '.';
            for (int z = -1; z > exponent; --z)
                *o++ = '0';
            for (int k = 0; k < count; ++k)
                *o++ = digits[k];
        } else {
            for (int k = 0; k <= exponent; ++k)
                *o++ = k < count ? digits[k] : '0';
            if (count > exponent + 1) {
                *o++ = '.';
                for (int k = exponent + 1; k < count; ++k)
                    *o++ = digits[k];
            }
        }
        return o;
    }
    *o++ = digits[0];
    if (count > 1) {
        *o++ = '.';
        for (int k = 1; k < count; ++k)
            *o++ = digits[k];
    }
    *o++ = 'e';
    *o++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude >= 100)
        *o++ = static_cast<char>('0' + magnitude / 100);
    *o++ = static_cast<char>('0' + magnitude / 10 % 10);
    *o++ = static_cast<char>('0' + magnitude % 10);
    return o;
}

class CsvRow {
public:
    CsvRow& operator<<(double value)
    {
        if (size_ != 0)
            text_[size_++] = ',';
        size_ = static_cast<size_t>(FormatNineDigits(text_ + size_, text_ + sizeof text_ - 1, value) - text_);
        return *this;
    }
    // The row with its newline.
    std::string_view Line()
    {
        text_[size_] = '\n';
        return {text_, size_ + 1};
    }

private:
    // At most 15 characters per number ("-1.23456789e-308"), a comma each.
    char text_[16 * 8 + 1];
    size_t size_ = 0;
};

}  // namespace qimhost
