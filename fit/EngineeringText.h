// Values in engineering notation for the fit's tables: 150mA, 4.7pF, 300MHz.
#pragma once

#include <string>

namespace qimfit {

// Three significant digits and an SI prefix from f to G; `unit` follows the prefix.
std::string EngineeringText(double value, const char* unit);

}  // namespace qimfit
