/*
 * Turns the index of a working value into its name, unit and tooltip. The index leads through
 * WorkingValueTable to a stored field, whose unit, meaning and number supply the wording. Nothing
 * checks k, which must lie between 0 and WorkingValueCount - 1.
 */
#include "editor/ValueHints.h"

#include "model/TransistorFields.h"
#include "model/WorkingValues.h"
#include "platform/Text.h"

namespace qimtra {

namespace {

// The order must match WorkingValueTable. A name too few would still compile and leave the last
// entry empty.
constexpr std::array<std::u16string_view, WorkingValueCount> kNames{u"DN", u"NB0", u"LE",  u"DP", u"PE0", u"WB",
                                                              u"WE", u"LC",  u"PC0", u"LB", u"Wc",  u"S"};

// "m2/s" as a reader writes it: the powers of the metre raised.
std::u16string Raised(std::string_view unit)
{
    std::u16string out;
    for (size_t k = 0; k < unit.size(); ++k) {
        // Only a 2 or 3 directly after an m is raised: in "1/m3" the 1 stays and the 3 becomes a
        // superscript. The cast below expects plain ASCII units.
        const bool power = k > 0 && unit[k - 1] == 'm';
        if (power && unit[k] == '2')
            out += u'\u00B2';
        else if (power && unit[k] == '3')
            out += u'\u00B3';
        else
            out += static_cast<char16_t>(unit[k]);
    }
    return out;
}

const TransistorField& FieldOfParEd(int k)
{
    return TransistorFieldTable[static_cast<size_t>(WorkingValueTable[static_cast<size_t>(k)].field)];
}

}  // namespace

std::u16string_view ParEdName(int k) { return kNames[static_cast<size_t>(k)]; }

std::u16string ParEdUnit(int k) { return Raised(FieldOfParEd(k).unit); }

std::u16string ParEdTooltip(int k)
{
    const TransistorField& field = FieldOfParEd(k);
    const std::u16string number = platform::FromUtf8(std::to_string(field.index));
    const std::u16string name(ParEdName(k));
    // Such a value is derived from the stored field, not equal to it, so the text gives the
    // formula as well as the field.
    if (WorkingValueTable[static_cast<size_t>(k)].concentration)
        return name + u": equilibrium minority-carrier concentration, ni\u00B2 / " +
               platform::FromUtf8(std::string(field.name)) + u" (" + platform::FromUtf8(std::string(field.meaning)) +
               u", field " + number + u" of the record), in " + ParEdUnit(k);
    return name + u": " + platform::FromUtf8(std::string(field.meaning)) + u", in " + ParEdUnit(k) + u" (field " +
           number + u" of the record)";
}

}  // namespace qimtra
