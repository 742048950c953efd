// The component's calculation entry CalCompo: evaluations for the solver and
// the end-of-point pass with its rating checks and self-heating.
#pragma once

#include <cstdint>
#include <string_view>

#include "contract/UtilTrU4.h"
#include "model/LineSlots.h"

namespace qimtra {

// Operation codes of CalCompo.
inline constexpr uint16_t OpEvaluateVoltage = 1;  // evaluate; iq hands back the branch voltage
inline constexpr uint16_t OpEvaluate = 2;         // evaluate; iq holds the current
inline constexpr uint16_t OpEndOfPoint = 5;
inline constexpr uint16_t OpKeepCode = 6;

// End-of-point codes: the line keeps its voltage (3) or nothing (4).
inline constexpr int16_t OkKeepsVoltage = 3;
inline constexpr int16_t OkKeepsNothing = 4;

// The code operation 5 answers for a line of the kind RDonne[0]: a
// capacitance keeps its voltage, the core and the junctions nothing.
inline int16_t EndOfPointCode(double kind) { return kind == KindCapacitance ? OkKeepsVoltage : OkKeepsNothing; }

// Indexes of the rating texts.
inline constexpr uint16_t TextTransistor = 122;
inline constexpr uint16_t TextJunctionVoltage = 124;
inline constexpr uint16_t TextPower = 130;
inline constexpr uint16_t TextCurrent = 131;
inline constexpr uint16_t TextTemperature = 132;
inline constexpr uint16_t TextCoreVoltage = 141;

// A value in the "0.00e-0" form: two decimals, an exponent of at least one
// digit, a sign only for a negative number or exponent (12.345 -> 1.23e1,
// -0.00152 -> -1.52e-3), with `separator` as decimal separator. Writes into
// `out` and returns the text; no allocation.
std::u16string_view FormatRatingValue(double value, char16_t separator, char16_t (&out)[32]);

// Appends one rating message, text 122 + the component's name + the check's
// text + the value + ";", to the text in Ano, whose capacity is N characters
// including the terminator: the text never grows past N - 1 characters and
// stays terminated; an Ano already that full is not touched.
void AppendRating(char16_t* Ano, int32_t N, const AComposant& owner, uint16_t checkText, double value);

// CalCompo's work for line i of the caller's arrays: true on failure, which has
// been reported. The arguments keep CalCompo's names and meaning.
bool SimulationStep(uint16_t Op, PTAc* A, PTRc* R, int32_t i, TI* Ai, TI* Vi, double* iq, TI* Vm, int32_t i1,
                    TI* Par, TI* Par2, double Ta, double T, char16_t* Ano, int32_t N, TA* TY, int16_t* Ok);

}  // namespace qimtra
