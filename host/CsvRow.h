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

namespace qimhost {

// "%.9g" of `value` into [out, end) (room for 16 characters); the end of the text.
//
// The nine digits are the integer nearest to q = |value| 10^(8 - E), E its
// decimal exponent, with q computed in the x87's 64-bit significand: 10^k is
// exact there up to k = 27 and within a few units of its last place beyond, and
// one product or quotient adds half a unit, so q is within 1e-9 of its exact
// value. Unless q lies within 1e-4 of a halfway point (x.5), rounding it is
// rounding the exact value; the rare q that near one, a value exactly halfway
// (1234567895.0), zero, infinities and NaN go to to_chars' fixed-precision
// form, which does printf's multi-precision work.
inline long double PowerOfTen(int k)
{
    static constexpr long double exact[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,
                                            1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L,
                                            1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L,
                                            1e24L, 1e25L, 1e26L, 1e27L};
    return k <= 27 ? exact[k] : std::pow(10.0L, static_cast<long double>(k));
}

// |value| 10^k.
inline long double ScaledByTen(double value, int k)
{
    const long double x = std::fabs(static_cast<long double>(value));
    return k >= 0 ? x * PowerOfTen(k) : x / PowerOfTen(-k);
}

inline char* FormatNineDigits(char* out, char* end, double value)
{
    static_assert(std::numeric_limits<long double>::digits >= 64, "the nine digits need a 64-bit significand");
    if (!std::isfinite(value) || value == 0.0)
        return std::to_chars(out, end, value, std::chars_format::general, 9).ptr;
    // E from the binary exponent: floor(b log10 2) is E or E - 1.
    int exponent = (std::ilogb(value) * 78913) >> 18;
    long double q = ScaledByTen(value, 8 - exponent);
    if (q >= 1e9L) {
        ++exponent;
        q = ScaledByTen(value, 8 - exponent);
    }
    const long double fraction = q - std::floor(q);
    if (std::fabs(fraction - 0.5L) < 1e-4L)
        return std::to_chars(out, end, value, std::chars_format::general, 9).ptr;
    uint64_t n = static_cast<uint64_t>(std::floor(q)) + (fraction > 0.5L ? 1 : 0);
    if (n < 100000000)  // not nine digits: E was off
        return std::to_chars(out, end, value, std::chars_format::general, 9).ptr;
    if (n >= 1000000000) {  // 999999999.7 became 1000000000
        n = 100000000;
        ++exponent;
    }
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
