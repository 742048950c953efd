// The leading significant decimal digits of a double, correctly rounded, for
// the number texts that printf's "%.*e" and "%.*g" would write, without their
// multi-precision digit loop.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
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

// 5^k for k = 0 ... 27, each below 2^63.
inline constexpr uint64_t kPowersOfFive[28] = {
    1ull, 5ull, 25ull, 125ull, 625ull, 3125ull, 15625ull, 78125ull, 390625ull, 1953125ull, 9765625ull,
    48828125ull, 244140625ull, 1220703125ull, 6103515625ull, 30517578125ull, 152587890625ull, 762939453125ull,
    3814697265625ull, 19073486328125ull, 95367431640625ull, 476837158203125ull, 2384185791015625ull,
    11920928955078125ull, 59604644775390625ull, 298023223876953125ull, 1490116119384765625ull,
    7450580596923828125ull};

// round(|value| 10^k) exactly, for 0 <= k <= 27 and a normal value whose
// scaled magnitude lies below 2^40: |value| = m 2^e with m below 2^53, so
// |value| 10^k = (m 5^k) 2^(k + e), the product below 2^116 in 128 bits and
// the power of two a shift. False when the value lies exactly halfway between
// two integers, which the caller leaves to the exact way with its tie rule.
inline bool ScaledExactly(uint64_t bits, int k, uint64_t* n)
{
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int shift = -(k + biased - 1075);  // value = m 2^(biased - 1075)
    if (biased == 0 || shift <= 0 || shift >= 116)
        return false;
    const unsigned __int128 product = static_cast<unsigned __int128>(m) * kPowersOfFive[k];
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    const unsigned __int128 rest = product & ((half << 1) - 1);
    if (rest == half)
        return false;
    const unsigned __int128 whole = (product >> shift) + (rest > half ? 1 : 0);
    if (whole >> 40 != 0)
        return false;
    *n = static_cast<uint64_t>(whole);
    return true;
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
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    // E from the binary exponent: floor(b log10 2) is E or E - 1.
    int exponent = ((biased != 0 ? biased - 1023 : std::ilogb(value)) * 78913) >> 18;
    // The usual magnitudes (1e-18 ... 1e9 for nine digits) in integers alone.
#if defined(__SIZEOF_INT128__)
    if (const int k = count - 1 - exponent; k >= 1 && k <= 27) {
        uint64_t n = 0;
        if (!detail::ScaledExactly(bits, k, &n))
            return false;
        if (n >= high) {  // E was one more
            ++exponent;
            if (!detail::ScaledExactly(bits, k - 1, &n))
                return false;
            if (n >= high) {  // 999.7 became 1000
                n = low;
                ++exponent;
            }
        }
        if (n < low)
            return false;
        *out = {static_cast<uint32_t>(n), exponent};
        return true;
    }
#endif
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
