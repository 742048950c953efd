#include "editor/TypedValue.h"

#include <cmath>
#include <vector>

#include "contract/MathExports.h"
#include "plugin/MathLibrary.h"

namespace qimtra {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u00A0' || c == u'\u202F'; }

std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The spellings of a unit a user may type: as shown, with digits for the
// powers, and "C" for "°C".
std::vector<std::u16string> Spellings(std::u16string_view unit)
{
    std::u16string digits(unit);
    for (char16_t& c : digits)
        c = c == u'\u00B2' ? u'2' : c == u'\u00B3' ? u'3' : c;
    std::vector<std::u16string> spellings{std::u16string(unit), digits};
    if (unit == u"\u00B0C")
        spellings.push_back(u"C");
    return spellings;
}

// Letters the math library reads after a number: its SI prefixes and unit letters.
bool IsLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'\u00B0' || c == u'\u00B5' ||
           c == u'\u03BC';
}

bool IsPrefix(char16_t c) { return std::u16string_view(u"fpnu\u00B5\u03BCmkKMGT").find(c) != std::u16string_view::npos; }

}  // namespace

std::optional<double> ReadTypedValue(std::u16string_view text, std::u16string_view unit, std::u16string* why)
{
    auto* read = MathEntry<StrQimToFloatFn>("StrQimToFloat");
    if (read == nullptr) {
        *why = u"the math library cannot read numbers (StrQimToFloat=nil)";
        return std::nullopt;
    }
    std::u16string_view number = Trimmed(text);
    // The unit, when it ends the text, goes; what stays is a number with its prefix.
    bool unitGiven = false;
    for (const std::u16string& spelling : Spellings(unit))
        if (!spelling.empty() && number.size() > spelling.size() && number.ends_with(spelling)) {
            number = Trimmed(number.substr(0, number.size() - spelling.size()));
            unitGiven = true;
            break;
        }
    // Without it, letters beyond one prefix are another unit.
    size_t letters = 0;
    while (letters < number.size() && IsLetter(number[number.size() - 1 - letters]))
        ++letters;
    const bool otherUnit = letters > 1 || (letters == 1 && !IsPrefix(number.back()));
    const std::u16string shown = unit.empty() ? u"a plain number" : u"a value in " + std::u16string(unit);
    if (otherUnit || (unitGiven && letters > 1)) {
        *why = u"\"" + std::u16string(Trimmed(text)) + u"\" is not " + shown;
        return std::nullopt;
    }
    const double value = read(std::u16string(number).c_str());
    if (number.empty() || !std::isfinite(value)) {
        *why = u"\"" + std::u16string(Trimmed(text)) + u"\" is not a number (such as 1.5e-6, 12u or 3,2e22)";
        return std::nullopt;
    }
    return value;
}

}  // namespace qimtra
