// The leading significant decimal digits of a double, correctly rounded, for
// the number texts that printf's "%.*e" and "%.*g" would write, without their
// multi-precision digit loop.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

struct DecimalDigits {
    uint32_t digits;  // `count` digits: 10^(count-1) <= digits < 10^count
    int exponent;     // of the first digit: |value| rounds to digits 10^(exponent - count + 1)
};

namespace detail {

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

}  // namespace detail

// The first `count` (1 to 9) significant digits of a finite nonzero `value`,
// rounded to nearest; false for zero, infinities, NaN and the rare value too
// near a halfway point, which the caller formats the exact way.
//
// The digits are the integer nearest to q = |value| 10^(count - 1 - E), E the
// decimal exponent, with q computed in the x87's 64-bit significand: 10^k is
// exact there up to k = 27 and within a few units of its last place beyond, and
// one product or quotient adds half a unit, so q is within 1e-9 of its exact
// value. Unless q lies within 1e-4 of a halfway point (x.5), rounding it is
// rounding the exact value; a value exactly halfway (1234567895.0 to nine
// digits) is therefore left to the caller too, and with it the choice of tie.
inline bool RoundedDecimalDigits(double value, int count, DecimalDigits* out)
{
    static_assert(std::numeric_limits<long double>::digits >= 64, "the digits need a 64-bit significand");
    if (!std::isfinite(value) || value == 0.0 || count < 1 || count > 9)
        return false;
    uint32_t low = 1;
    for (int k = 1; k < count; ++k)
        low *= 10;
    const uint32_t high = low * 10;
    // E from the binary exponent: floor(b log10 2) is E or E - 1.
    int exponent = (std::ilogb(value) * 78913) >> 18;
    long double q = detail::ScaledByTen(value, count - 1 - exponent);
    if (q >= static_cast<long double>(high)) {
        ++exponent;
        q = detail::ScaledByTen(value, count - 1 - exponent);
    }
    const long double whole = std::floor(q);
    const long double fraction = q - whole;
    if (std::fabs(fraction - 0.5L) < 1e-4L)
        return false;
    uint64_t n = static_cast<uint64_t>(whole) + (fraction > 0.5L ? 1 : 0);
    if (n < low)  // not `count` digits: E was off
        return false;
    if (n >= high) {  // 999.7 became 1000
        n = low;
        ++exponent;
    }
    *out = {static_cast<uint32_t>(n), exponent};
    return true;
}

}  // namespace platform
