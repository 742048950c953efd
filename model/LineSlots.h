// What each of the ten values of a transistor line (RDonne) holds, by name, as
// Field:: names the record's fields: the one layout that the lines are entered
// with, evaluated by, and read back from.
#pragma once

#include <array>

namespace qimtra {

inline constexpr int LineValueCount = 10;
using LineValues = std::array<double, LineValueCount>;

// Kinds of model line, in slot Kind.
inline constexpr double KindJunction = 1.0;
inline constexpr double KindCapacitance = 2.0;
inline constexpr double KindCore = 3.0;

// A series resistance line (the resistor kind) carries its ohms first.
namespace ResistanceSlot {
enum : int { R };
}

// The transport core; its other values come from the data block.
namespace CoreSlot {
enum : int { Kind, BetaF, BetaR, Type = 9 };
}

// A junction: the diode term IS / Gain (e^(x/N) - 1), the leakage term
// ISLeak e^(x/NLeak), the avalanche multiplication with breakdown voltage BV
// and exponent NBV (BV 0: none, the base-emitter junction), the largest
// junction voltage VMax of the rating check.
namespace JunctionSlot {
enum : int { Kind, IS, BV, NBV, N, VMax, Gain, NLeak, ISLeak, Type };
}

// A junction capacitance: grading exponent M, stored-charge factor, zero-bias
// depletion capacitance Cj0, constant added capacitance Cx, emission
// coefficient N, band gap Eg (eV), constant NiC of the intrinsic
// concentration, and the product of the junction's two dopings.
namespace CapacitanceSlot {
enum : int { Kind, M, ChargeFactor, Cj0, Cx, N, Eg, NiC, DopingProduct, Type };
}

}  // namespace qimtra
