#include "plugin/GeneralNumber.h"

#include "platform/LocaleFormat.h"

namespace qimtra {

std::u16string GeneralDecimal(double value)
{
    // The general form rounds to 15 significant digits and drops trailing
    // zeros: no shorter text stands for the same 15-digit value.
    return platform::LocalNumber(value, std::chars_format::general, 15);
}

}  // namespace qimtra
