// The transistor's equivalent circuit: eight two-pin lines entered into the
// host's calculation array before every simulation.
#pragma once

#include <array>
#include <cstdint>

#include "model/CalParTr.h"
#include "model/Device.h"
#include "model/ParTr.h"
#include "model/WorkingValues.h"
#include "contract/UtilTrU4.h"

namespace qimtra {

// Derives the model (CalParTr, with the editor's working values *ParEd when
// ParEd is not null; the tolerances drawn from `draw` when given, else from the
// library's generator) and fills the lines *NumR to *NumR + 7 with ranks *Rang + 1 to
// *Rang + 8; out, *NumR names the last line filled and *Rang its rank. A type
// other than 1 (NPN) or 2 (PNP) only clears RDonne of line *NumR and uses one
// rank. True on success. A failed derivation and a broken caller contract
// (an index outside A or R, a counter that would pass 65535, a missing data
// block) are reported and give false with R, *NumR and *Rang untouched. Takes
// no lock: InitParCompo takes the library's, the test bench runs it in its
// window's thread.
bool InitParTr(uint16_t i, uint16_t* NumR, PTAc* A, PTRc* R, uint16_t* Rang, const EditorValues* ParEd,
               const UniformDraw* draw = nullptr);

}  // namespace qimtra
