// Entry points of libquorvis.so: thin C shells over the library's functions,
// which already turn every failure into the entry's failure result.
#include "family/quorvis/Quorvis.h"
#include "contract/MathExports.h"
#include "platform/Export.h"

#include <type_traits>

QIM_EXPORT double StrQimToFloat(const char16_t* Text) { return quorvis::StrQimToFloat(Text); }

QIM_EXPORT void FloatToStrQim(double Value, char16_t* Buffer, int32_t MaxChars)
{
    quorvis::FloatToStrQim(Value, Buffer, MaxChars);
}

// Every caller gets the same handle, so none may close it; null means that creating it failed.
QIM_EXPORT platform::MutexHandle MathLock() { return quorvis::MathLock(); }

// True means failure. The sizes must fit together: 5 branches and 3 nodes besides ground leave 2
// loops, passed as 4, 2 and 1.
QIM_EXPORT bool CycMat(PTA A, int32_t bm1, int32_t Nm1, PTA C, int32_t bNm1)
{
    return quorvis::CycMat(A, bm1, Nm1, C, bNm1);
}

// True means not converged yet, so the caller calls again with the next B->Ni; a failed iteration
// returns true as well but sets B->Err.
QIM_EXPORT bool Newton(TBlockPar* B) { return quorvis::Newton(B); }

QIM_EXPORT bool NewtonKept(TBlockPar* B, uint64_t* Structure) { return quorvis::NewtonKept(B, Structure); }

QIM_EXPORT bool FuncCompo(TBlockPar* B, uint16_t Op, int32_t Line, TI* Ai, double* iq, int32_t Branch, bool Def,
                          char16_t* Ano, int32_t N, int16_t* Ok)
{
    return quorvis::FuncCompo(B, Op, Line, Ai, iq, Branch, Def, Ano, N, Ok);
}

// Reads before resetting, so one call can fetch the counts and start afresh; a null Out with Reset
// set only resets.
QIM_EXPORT void QuorvisCounters(QuorvisCounterBlock* Out, bool Reset)
{
    if (Out != nullptr)
        *Out = quorvis::ReadSolverCounters();
    if (Reset)
        quorvis::ResetSolverCounters();
}

// C linkage carries no parameter types, so an entry that drifted from its contract type would
// still link; these checks stop the build instead.
static_assert(std::is_same_v<decltype(StrQimToFloat), StrQimToFloatFn>);
static_assert(std::is_same_v<decltype(FloatToStrQim), FloatToStrQimFn>);
static_assert(std::is_same_v<decltype(MathLock), MathLockFn>);
static_assert(std::is_same_v<decltype(CycMat), CycMatFn>);
static_assert(std::is_same_v<decltype(Newton), NewtonFn>);
static_assert(std::is_same_v<decltype(NewtonKept), NewtonKeptFn>);
static_assert(std::is_same_v<decltype(FuncCompo), FuncCompoFn>);
static_assert(std::is_same_v<decltype(QuorvisCounters), QuorvisCountersFn>);
