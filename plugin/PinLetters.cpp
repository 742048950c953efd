/*
 * Turns the pin letters of a placed transistor into lead numbers. FindPinLetters notes where each
 * letter stands, and SetLeadNumbers writes those positions to the pins in the order the type calls
 * for.
 */
#include "plugin/PinLetters.h"

#include "platform/Text.h"

namespace qimtra {

PinPositions FindPinLetters(const AComposant& component)
{
    constexpr size_t kLetters = 16;
    const std::u16string_view letters = platform::FieldText(component.ADonne[0], kLetters);
    PinPositions positions;
    for (size_t k = 0; k < letters.size(); ++k) {
        // Counting from 1 keeps 0 for an absent letter: "ECB" gives emitter 1, collector 2, base
        // 3.
        const auto position = static_cast<uint8_t>(k + 1);
        switch (letters[k]) {
        case u'B': case u'b': positions.base = position; break;
        case u'C': case u'c': positions.collector = position; break;
        case u'E': case u'e': positions.emitter = position; break;
        case u'S': case u's': positions.substrate = position; break;
        default: break;
        }
    }
    return positions;
}

void SetLeadNumbers(AComposant& component, double type, const PinPositions& positions)
{
    // With "ECB", type 1 numbers the pins 2, 3, 1 and type 2 numbers them 1, 3, 2.
    if (type == 1.0) {
        component.RBorne[0].Broche = positions.collector;
        component.RBorne[1].Broche = positions.base;
        component.RBorne[2].Broche = positions.emitter;
    } else if (type == 2.0) {
        component.RBorne[0].Broche = positions.emitter;
        component.RBorne[1].Broche = positions.base;
        component.RBorne[2].Broche = positions.collector;
    }
}

}  // namespace qimtra
