// Number texts of the test bench window that follow the process's current
// format settings (the math library's own texts are its formatter's).
#pragma once

#include <string>
#include <string_view>

namespace qimtra {

// "0.0000e+0": four decimals, a signed exponent without leading zeros.
std::u16string PasIbText(double value);
// The shortest decimal text that reads back as `value`.
std::u16string ShortNumberText(double value);
// Reads a decimal number written with the current decimal separator, as a whole
// text (blanks around it allowed); false when the text is not such a number.
bool ReadLocalNumber(std::u16string_view text, double* value);

}  // namespace qimtra
