// What every curve-tracer figure of a bench takes from the plug-in beside its
// sweeps: the part's safe operating area from its data block and the figure's
// texts in the current language. Shared by the host's figure tool and the
// explore window, which draw the same figure.
#pragma once

#include "figure/FigureData.h"

namespace qimtra {

// The limits of the safe operating area of a built transistor's data block:
// the power of field 35, the current of field 31, the voltage of field 33 or,
// when it is 0, the breakdown knee BVcbo / (BetaF + 1)^(1/n).
SafeArea RatedArea(const double* Dpt);

// The title's words from the string table (English where it lacks them) and
// the decimal separator of the current format settings.
FigureTexts CurrentFigureTexts();

}  // namespace qimtra
