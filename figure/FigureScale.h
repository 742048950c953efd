// The numbers of a figure's axes: an SI prefix for each axis, tick values at
// round steps, and texts of values in the chosen decimal separator.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qimtra {

// Display units of an axis: a value in SI times `factor` is the number shown,
// `prefix` goes before the unit ("m" for mA: factor 1000).
struct SiUnit {
    double factor = 1.0;
    std::u16string prefix;
};

// The prefix (femto to tera) that shows `largest` as a number from 1 to 999.
SiUnit ChooseSiUnit(double largest);

// Ticks of an axis from 0 to `largest` (display units): a step of 1, 2, 2.5
// or 5 times a power of ten giving about `count` intervals, the values
// 0, step, ... up to `largest`, and the decimals that show the step exactly.
struct AxisTicks {
    double step = 1.0;
    int decimals = 0;
    std::vector<double> values;
};
AxisTicks RoundTicks(double largest, int count);

// `value` with `decimals` decimals and the separator given; "-0" is "0".
std::u16string FixedText(double value, int decimals, char16_t separator);

// `value` with three significant digits, trailing zeros dropped.
std::u16string ShortText(double value, char16_t separator);

// "40 µA": `si` shown in `unit` scaled to three significant digits.
std::u16string QuantityText(double si, const SiUnit& unit, std::u16string_view symbol, char16_t separator);

}  // namespace qimtra
