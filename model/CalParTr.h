// The derivation step before every simulation: the model quantities of a placed
// transistor from its physical data, with the user's five tolerances applied as
// fresh random dispersion.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "model/ParTr.h"
#include "model/WorkingValues.h"
#include "contract/UtilTrU4.h"

namespace qimtra {

// Value entries of the tolerances in ADonne.
inline constexpr int ToleranceIs0 = 1;
inline constexpr int ToleranceBf = 2;
inline constexpr int ToleranceBr = 3;
inline constexpr int ToleranceVcb = 4;
inline constexpr int ToleranceC = 5;

// A source of uniform numbers in [0, 1).
using UniformDraw = std::function<double()>;

// Derives the component's ParTr from its data block (ParEd null) or from the
// editor's working values *ParEd, drawing from the library's one generator,
// reseeded first (ToleranceGenerator.h). Empty tolerance texts are rewritten "0" in
// the component; the data block is never changed. On failure the line has been
// sent to the host and nothing is returned.
std::optional<ParTr> CalParTr(AComposant& component, const EditorValues* ParEd);

// The same derivation drawing from `draw` (in the order C x4, Vcb, Bf, Br, Is0,
// each only when its tolerance is not 0).
std::optional<ParTr> CalParTr(AComposant& component, const EditorValues* ParEd, const UniformDraw& draw);

// A tolerance text as a whole number (blanks around it allowed); nothing when
// the text is not one.
std::optional<int32_t> ToleranceValue(std::u16string_view text);

// The factor of a tolerance of t percent for the uniform number r.
inline double ToleranceFactor(int32_t t, double r) { return 1.0 + (r - 0.5) * t / 50.0; }

}  // namespace qimtra
