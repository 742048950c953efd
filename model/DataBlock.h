// A placed transistor's data block: the 43 record fields, then the three
// values the derivation adds when the component is created.
#pragma once

#include <array>
#include <cstdint>

#include "contract/UtilTrU4.h"
#include "model/TransistorFields.h"

namespace qimtra {

// Entries of the data block after the record's fields.
inline constexpr int IndexBetaF = 43;
inline constexpr int IndexBetaR = 44;
inline constexpr int IndexIS0 = 45;

// Entries of the data block that the library writes (0 to 45), and their bytes.
inline constexpr int WrittenEntries = IndexIS0 + 1;
inline constexpr int32_t WrittenBytes = WrittenEntries * static_cast<int32_t>(sizeof(double));
static_assert(IndexBetaF == TransistorFieldCount, "the derived values follow the record's fields");

// The data block as the model reads it.
using DataBlockValues = std::array<double, WrittenEntries>;

// True when the host recorded a block length too short for the entries the
// library writes (0 counts as not recorded).
inline bool BlockTooShort(const AComposant& component)
{
    return component.RLgPtr != 0 && component.RLgPtr < WrittenBytes;
}

// The type field compared exactly: 1 is an NPN; every other value counts as PNP
// where one of the two must be chosen.
inline bool IsNpn(double type) { return type == 1.0; }

}  // namespace qimtra
