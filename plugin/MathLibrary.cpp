/*
 * Turns a number into display text with the formatter its caller supplies.
 */
#include "plugin/MathLibrary.h"

#include <vector>

#include "platform/Text.h"

namespace qimtra {

std::u16string FormatQim(FloatToStrQimFn* format, double value)
{
    std::vector<char16_t> buffer(FormatLimit + 1, u'\0');
    format(value, buffer.data(), FormatLimit);
    // Ends the text even if the formatter fills all 5000 units.
    buffer.back() = u'\0';
    return std::u16string(buffer.data(), platform::BoundedLength(buffer.data(), buffer.size()));
}

}  // namespace qimtra
