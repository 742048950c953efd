/*
 * Turns a value into short text by picking a power of 1000, scaling by it and appending the prefix
 * and unit.
 */
#include "fit/EngineeringText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qimfit {

std::string EngineeringText(double value, const char* unit)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    static const char* const prefixes[] = {"f", "p", "n", "u", "m", "", "k", "M", "G"};
    int exponent = 0;
    // Zero has no logarithm, so it keeps exponent 0 and no prefix. For 4.7e-12, log10 / 3 is about
    // -3.8, which floors to -4: scaled 4.7, prefix "p".
    if (value != 0.0)
        exponent = static_cast<int>(std::floor(std::log10(std::fabs(value)) / 3.0));
    if (exponent < -5)
        exponent = -5;
    if (exponent > 3)
        exponent = 3;
    double scaled = value / std::pow(10.0, 3 * exponent);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.3g", scaled);
    // 999.7 rounds to "1e+03": step up one prefix instead.
    if (std::fabs(std::strtod(digits, nullptr)) >= 1000.0 && exponent < 3) {
        ++exponent;
        scaled = value / std::pow(10.0, 3 * exponent);
        std::snprintf(digits, sizeof digits, "%.3g", scaled);
    }
    return std::string(digits) + prefixes[exponent + 5] + unit;
}

}  // namespace qimfit
