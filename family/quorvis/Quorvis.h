// The math library's C++ surface. The exported entry points (Exports.cpp) are
// thin C shells over these functions; tests and the fake libraries call them
// directly. Every function here is noexcept: failures come back as results.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "contract/MathExports.h"
#include "contract/UtilTrU4.h"
#include "platform/Mutex.h"


namespace quorvis {

// ---- number text ----
// Reads a number text: blanks, a sign, digits with '.' or ',' as decimal
// separator, an exponent, an SI prefix and a unit letter run. False (and *value
// NaN) when the text is not a number.
bool ParseQimNumber(std::u16string_view text, double* value) noexcept;
// The display text of a value (format in README.md) with the given decimal separator.
std::u16string FormatQimNumber(double value, char16_t decimalSeparator);

double StrQimToFloat(const char16_t* text) noexcept;
void FloatToStrQim(double value, char16_t* buffer, int32_t maxChars) noexcept;

// ---- lock ----
platform::MutexHandle MathLock() noexcept;

// ---- topology ----
// Fills the fundamental-loop matrix; true on failure.
bool CycMat(PTA a, int32_t bm1, int32_t nm1, PTA c, int32_t bnm1) noexcept;

// ---- solver ----
bool Newton(TBlockPar* block) noexcept;
// Newton with the caller's structure stamp (NewtonKeptFn).
bool NewtonKept(TBlockPar* block, uint64_t* structure) noexcept;
bool FuncCompo(TBlockPar* block, uint16_t op, int32_t line, TI* ai, double* iq, int32_t branch, bool def,
               char16_t* ano, int32_t n, int16_t* ok) noexcept;

QuorvisCounterBlock ReadSolverCounters() noexcept;
void ResetSolverCounters() noexcept;
// Drops the calling thread's solver workspaces (pattern, TY, scratch arrays).
void ForgetWorkspaces() noexcept;
// The TY hint matrix that the calling thread's workspace for this block holds,
// or null when there is none yet.
TA WorkspaceHints(const TBlockPar* block) noexcept;

}  // namespace quorvis
