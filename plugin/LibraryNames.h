// Names of the family's libraries in the host's library table.
#pragma once

#include <string_view>

#include "contract/UtilTrU4.h"

namespace qimtra {

inline constexpr std::u16string_view QimTraFileName = u"qimtra.dll";
inline constexpr std::u16string_view QuorvisFileName = u"quorvis.dll";
inline constexpr std::u16string_view TaborFileName = u"tabor.dll";
inline constexpr std::u16string_view Kp17FileName = u"kp17.dll";

// True when the entry's name (at most 17 units, letters A-Z lower-cased) is `name`.
bool LibraryNameIs(const TabLibDll& entry, std::u16string_view name);

}  // namespace qimtra
