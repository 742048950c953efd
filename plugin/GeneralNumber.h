// Numbers in the platform's general decimal form, as the summaries show them.
#pragma once

#include <string>

namespace qimtra {

// The shortest general form with at most 15 significant digits (fixed or
// exponent, as printf's %.15g chooses), with the locale's decimal separator.
std::u16string GeneralDecimal(double value);

}  // namespace qimtra
