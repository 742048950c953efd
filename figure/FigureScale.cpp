/*
 * Turns the largest value of a scale into what an axis needs to be read: an SI prefix, round tick
 * steps and texts. The unit is chosen first, because RoundTicks works on display values, and its
 * decimals are what FixedText needs to print the ticks. Single values go through ShortText, which
 * picks its own decimals and then uses FixedText as well.
 */
#include "figure/FigureScale.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace qimtra {

namespace {

struct Prefix {
    int exponent;
    const char16_t* text;
};
// Must stay in rising order: ChooseSiUnit takes the first and last entries as its limits.
constexpr std::array kPrefixes{Prefix{-15, u"f"}, Prefix{-12, u"p"}, Prefix{-9, u"n"}, Prefix{-6, u"µ"},
                               Prefix{-3, u"m"},  Prefix{0, u""},    Prefix{3, u"k"},  Prefix{6, u"M"},
                               Prefix{9, u"G"},   Prefix{12, u"T"}};

std::u16string WithSeparator(const char* text, char16_t separator)
{
    std::u16string out;
    for (const char* c = text; *c != '\0'; ++c)
        out += *c == '.' ? separator : static_cast<char16_t>(*c);
    return out;
}

}  // namespace

SiUnit ChooseSiUnit(double largest)
{
    if (!(largest > 0.0) || !std::isfinite(largest))
        return {};
    // A power of ten computed a hair below itself keeps its own prefix.
    const double exponent = std::floor(std::log10(largest) + 1e-9);
    // Floor, not truncation, so that negative exponents round down: 4e-5 has exponent -5, group -6
    // and factor 1e6, and is shown as 40 µ.
    const int group = static_cast<int>(std::floor(exponent / 3.0)) * 3;
    for (const Prefix& p : kPrefixes)
        if (p.exponent == group)
            return {std::pow(10.0, -group), p.text};
    // Beyond the table the nearest prefix serves, and the number grows or shrinks instead.
    return group < kPrefixes.front().exponent
               ? SiUnit{std::pow(10.0, -kPrefixes.front().exponent), kPrefixes.front().text}
               : SiUnit{std::pow(10.0, -kPrefixes.back().exponent), kPrefixes.back().text};
}

AxisTicks RoundTicks(double largest, int count)
{
    AxisTicks ticks;
    if (!(largest > 0.0) || !std::isfinite(largest) || count < 1) {
        ticks.values = {0.0};
        return ticks;
    }
    const double raw = largest / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double best = 10.0;
    // For 9 in 4 intervals, raw is 2.25 and magnitude 1, so 2 is too small and 2.5 is taken: ticks
    // 0, 2.5, 5 and 7.5 with one decimal.
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * magnitude >= raw * 0.999) {
            best = m;
            break;
        }
    ticks.step = best * magnitude;
    const int magnitudeDecimals = static_cast<int>(-std::floor(std::log10(ticks.step) + 1e-9));
    ticks.decimals = std::max(0, magnitudeDecimals + (best == 2.5 ? 1 : 0));
    for (int k = 0;; ++k) {
        // Multiplied, not summed, so that rounding errors do not pile up. The slack below keeps a
        // tick that falls on `largest`.
        const double v = k * ticks.step;
        if (v > largest * (1.0 + 1e-9))
            break;
        ticks.values.push_back(v);
    }
    return ticks;
}

std::u16string FixedText(double value, int decimals, char16_t separator)
{
    // Written in the C form whatever the process locale (snprintf would follow
    // it), then given the caller's separator.
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    std::string s(text, written.ec == std::errc() ? written.ptr : text);
    // A small negative number may round to zero: -0.04 with one decimal gives "-0.0", which
    // becomes "0.0".
    if (s.find_first_not_of("-0.") == std::string::npos && s.front() == '-')
        s.erase(0, 1);
    return WithSeparator(s.c_str(), separator);
}

std::u16string ShortText(double value, char16_t separator)
{
    if (value == 0.0 || !std::isfinite(value))
        return value == 0.0 ? u"0" : WithSeparator(std::isnan(value) ? "NaN" : value > 0 ? "Inf" : "-Inf", separator);
    // 0.0472 gets 4 decimals and 12.5 gets 1. From 100 upwards there are none, so 1234 keeps its
    // four digits.
    const int decimals = std::max(0, 2 - static_cast<int>(std::floor(std::log10(std::fabs(value)) + 1e-9)));
    std::u16string text = FixedText(value, decimals, separator);
    // Without decimals the zeros belong to the number: 100 must not become 1.
    if (decimals > 0) {
        while (text.back() == u'0')
            text.pop_back();
        if (text.back() == separator)
            text.pop_back();
    }
    return text == u"-0" ? u"0" : text;
}

std::u16string QuantityText(double si, const SiUnit& unit, std::u16string_view symbol, char16_t separator)
{
    std::u16string text = ShortText(si * unit.factor, separator);
    text += u' ';
    text += unit.prefix;
    text += symbol;
    return text;
}

}  // namespace qimtra
