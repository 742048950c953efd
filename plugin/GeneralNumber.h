// Numbers in the platform's general decimal form, as the summaries show them.
#pragma once

#include <string>

namespace qimtra {

// The shortest general form (fixed or exponent, as printf's %g chooses) with at
// most 15 significant digits that reads back to the value rounded to 15
// digits, with the locale's decimal separator.
std::u16string GeneralDecimal(double value);

}  // namespace qimtra
