// Entry points of the family's math library, looked up by name at every use.
#pragma once

#include <cstdint>
#include <string>

#include "model/UtilTrU4.h"
#include "platform/Module.h"
#include "platform/Mutex.h"

namespace qimtra {

using StrQimToFloatFn = double(const char16_t* Text);
using FloatToStrQimFn = void(double Value, char16_t* Buffer, int32_t MaxChars);
using MathLockFn = platform::MutexHandle();
using CycMatFn = bool(PTA A, int32_t bm1, int32_t Nm1, PTA C, int32_t bNm1);
using NewtonFn = bool(TBlockPar* B);
using FuncCompoFn = bool(TBlockPar* B, uint16_t Op, int32_t Line, TI* Ai, double* iq, int32_t Branch,
                         bool Def, char16_t* Ano, int32_t N, int16_t* Ok);

// Characters the formatter may write; its buffer holds 10000 bytes.
inline constexpr int32_t LimiteFormat = 5000;

template <class Function>
Function* MathEntry(const char* name);

// The display text of `value` through the formatter.
std::u16string FormatQim(FloatToStrQimFn* format, double value);

}  // namespace qimtra

#include "plugin/ModuleState.h"

template <class Function>
Function* qimtra::MathEntry(const char* name)
{
    return platform::FindEntryAs<Function>(State().mathLibrary, name);
}
