// The unit and the tooltip of each of the editor's twelve working values,
// from the table of the stored fields.
#pragma once

#include <string>
#include <string_view>

#include "editor/EditorLogic.h"

namespace qimtra {

// "DN", "NB0", ... "S": the name of each working value, by ParEd index.
std::u16string_view ParEdName(int k);
// "m²/s", "1/m³", "m", "m²"
std::u16string ParEdUnit(int k);
// "DN: diffusion constant of the minority carriers in the base, in m²/s (field 1 of the record)"
std::u16string ParEdTooltip(int k);

}  // namespace qimtra
