// Lead positions of a placed transistor: the pin letter string ADonne[0] names
// the package's leads in order, and the pins get their lead numbers from it.
#pragma once

#include <cstdint>

#include "contract/UtilTrU4.h"

namespace qimtra {

// 1-based positions of the letters in the pin string; 0 for a letter that is absent.
struct PinPositions {
    uint8_t base = 0;
    uint8_t collector = 0;
    uint8_t emitter = 0;
    uint8_t substrate = 0;
};

// Reads at most 16 characters of ADonne[0]; letters in either case, others
// skipped, the last occurrence of a letter counts.
PinPositions FindPinLetters(const AComposant& component);

// Pins 0, 1, 2 get collector, base, emitter for an NPN (type exactly 1) and
// emitter, base, collector for a PNP (exactly 2); any other type leaves them.
void SetLeadNumbers(AComposant& component, double type, const PinPositions& positions);

}  // namespace qimtra
