// The transistor's equivalent circuit: eight two-pin lines entered into the
// host's calculation array before every simulation.
#pragma once

#include <array>
#include <cstdint>

#include "model/CalParTr.h"
#include "model/ParTr.h"
#include "model/WorkingValues.h"
#include "contract/UtilTrU4.h"

namespace qimtra {

// Number of lines a transistor enters.
inline constexpr int LinesPerTransistor = 8;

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

// The stored-charge factors QC and QE of the capacitance lines: S sqrt(tau D)
// P0 with the lifetimes Dpt[11], Dpt[10] and D the emitter/collector diffusion
// constant DP in an NPN, the base one DN in a PNP.
struct StoredChargeFactors {
    double QC, QE;
};
StoredChargeFactors StoredCharge(const ParTr& p, const double* Dpt, bool npn);

// The elements of the equivalent circuit, one line each.
enum class Element : uint8_t {
    CollectorResistance,
    EmitterResistance,
    BaseResistance,
    Core,
    JunctionBC,
    JunctionBE,
    CapacitanceBC,
    CapacitanceBE,
};

// The line (0 to 7, from the first one entered) that carries element `e` in an
// NPN or a PNP: the junction and capacitance lines, and the collector and
// emitter resistances, stand in opposite orders in the two types.
int LineOf(Element e, bool npn);

// RDonne of an element's line from the model quantities `p`, the data block
// (or a stored record, which shares its first fields) and the stored-charge
// factors; RDonne[9] carries the type on the five model lines.
std::array<double, 10> ElementValues(Element e, const ParTr& p, const double* Dpt, const StoredChargeFactors& q);

}  // namespace qimtra
