// The entry points of the family's math library ("quorvis.dll"), as the plug-in
// and the hosts look them up by name. The library checks its definitions
// against these types.
#pragma once

#include <cstdint>

#include "contract/UtilTrU4.h"
#include "platform/Mutex.h"

using StrQimToFloatFn = double(const char16_t* Text);
using FloatToStrQimFn = void(double Value, char16_t* Buffer, int32_t MaxChars);
using MathLockFn = platform::MutexHandle();
using CycMatFn = bool(PTA A, int32_t bm1, int32_t Nm1, PTA C, int32_t bNm1);
using NewtonFn = bool(TBlockPar* B);
// Newton for a caller that stamps its circuit's structure (the lines' branch
// indexes, A, C, TAdr): *Structure starts at 0 and the caller sets it to 0 again
// whenever it changes any of them; the solver then checks them in full when a
// point starts and hands out a fresh stamp, which spares that check while the
// stamp holds. A null Structure is Newton itself.
using NewtonKeptFn = bool(TBlockPar* B, uint64_t* Structure);
using FuncCompoFn = bool(TBlockPar* B, uint16_t Op, int32_t Line, TI* Ai, double* iq, int32_t Branch, bool Def,
                         char16_t* Ano, int32_t N, int16_t* Ok);

// The solver's counters since the library was loaded or last reset.
struct QuorvisCounterBlock {
    uint64_t Iterations;   // Newton calls
    uint64_t Points;       // Newton calls with Ni = 1 (a new operating point)
    uint64_t Converged;    // Newton calls that returned false
    uint64_t Evaluations;  // TCalCompo calls made by Newton
    uint64_t Jacobians;    // Jacobians built (sparse or full)
    uint64_t FullPasses;   // full finite-difference passes (pattern learnt)
    uint64_t Limited;      // iterations whose step a junction limiter shortened
    uint64_t Singular;     // iterations stopped by a singular Jacobian
    uint64_t Failures;     // iterations stopped by a failed or non-finite evaluation
    uint64_t FuncCalls;    // FuncCompo calls
    uint64_t Predicted;    // points started from an extrapolation of the last two solutions
};

// Copies the counters into *Out (when not null), then clears them if asked.
using QuorvisCountersFn = void(QuorvisCounterBlock* Out, bool Reset);
