// The generator plug-in's C++ surface. Exports.cpp wraps these functions in the
// C entry points; tests call them directly. Nothing here throws.
#pragma once

#include <cstdint>
#include <string_view>

#include "contract/UtilTrU4.h"

namespace kp17 {

// Components of the plug-in, by RNumCompo of the placed component.
inline constexpr uint16_t CompoGround = 0;
inline constexpr uint16_t CompoVoltageGenerator = 8;
inline constexpr uint16_t CompoCurrentGenerator = 9;

// Elements, by RNumCompo of a calculation line (every line has the kind CodeRes).
inline constexpr uint16_t LineGround = 0;
inline constexpr uint16_t LineResistor = 2;
inline constexpr uint16_t LineVoltageSource = 8;
inline constexpr uint16_t LineCurrentSource = 9;

// End-of-point codes (operations 5 and 6): a voltage-defined source hands its
// voltage back in iq and its current is the unknown; the others keep nothing.
inline constexpr int16_t OkVoltageSource = 1;
inline constexpr int16_t OkNothingKept = 4;

// Value texts of the generators (ADonne entries) and their defaults.
inline constexpr int ValueSource = 0;      // V of the voltage generator, A of the current generator
inline constexpr int ValueResistance = 1;  // series (voltage) or parallel (current) resistance, ohms
inline constexpr std::u16string_view DefaultSource = u"0";
inline constexpr std::u16string_view DefaultSeries = u"1";
inline constexpr std::u16string_view DefaultParallel = u"1e8";

// Reads a value text: blanks, a decimal number with '.' or ',', an exponent.
// False when the text is not a finite number.
bool ParseValue(std::u16string_view text, double* value);

// Prepares placed component i: type text, pins, default values. False for a
// component number the plug-in does not have or an index outside A.
bool Make(uint16_t i, PTAc* A);

// Enters the component's lines from *NumR on, with ranks after *Rang. Out:
// *NumR the last line filled, *Rang the last rank given out. False, with
// nothing written, for an unknown component, a bad value text or an index
// outside A or R.
bool EnterLines(uint16_t i, uint16_t* NumR, PTAc* A, PTRc* R, uint16_t* Rang);

// A line's branch voltage and current at the unknown x of its branch (the
// voltage, or the current for a voltage-defined element). False for a line
// that is not one of the resistor kind's elements or has no finite value.
struct BranchState {
    double v;  // V(pin 0) - V(pin 1)
    double i;  // current through the element from pin 0 to pin 1
};
bool Evaluate(const RComposant& line, double x, BranchState* out);
// True when the element's unknown is its current.
bool VoltageDefined(const RComposant& line);

// The calculation entry (TCalCompo); true on failure.
bool Calculate(uint16_t Op, PTRc* R, int32_t i, TI* Ai, TI* Vi, double* iq, TI* Vm, int32_t i1, int16_t* Ok);

}  // namespace kp17
