// A math library identical to libquorvis.so except for one entry point, which
// the build leaves out with QUORVIS_FAKE_NO_<entry>; or, with
// QUORVIS_FAKE_STALLING, whose Newton never converges once the first line of
// the circuit, the test bench's voltage source, is set above 5 V (either
// sign): a sweep that no retry gets past, with the real solver's points before it.
#include <cmath>

#include "contract/SharedArray.h"
#include "family/quorvis/Quorvis.h"
#include "platform/Export.h"

#ifdef QUORVIS_FAKE_STALLING
namespace {

constexpr double kStallAbove_V = 5.0;

bool SourceAboveTheStall(const TBlockPar* B)
{
    if (B == nullptr || B->PR == nullptr || !SharedArray<RComposant>::InRange(*B->PR, 0))
        return false;
    return std::fabs((*B->PR)[0].RDonne[0]) > kStallAbove_V;
}

}  // namespace
#endif

#ifndef QUORVIS_FAKE_NO_StrQimToFloat
QIM_EXPORT double StrQimToFloat(const char16_t* Text) { return quorvis::StrQimToFloat(Text); }
#endif

#ifndef QUORVIS_FAKE_NO_FloatToStrQim
QIM_EXPORT void FloatToStrQim(double Value, char16_t* Buffer, int32_t MaxChars)
{
    quorvis::FloatToStrQim(Value, Buffer, MaxChars);
}
#endif

#ifndef QUORVIS_FAKE_NO_MathLock
QIM_EXPORT platform::MutexHandle MathLock() { return quorvis::MathLock(); }
#endif

#ifndef QUORVIS_FAKE_NO_CycMat
QIM_EXPORT bool CycMat(PTA A, int32_t bm1, int32_t Nm1, PTA C, int32_t bNm1)
{
    return quorvis::CycMat(A, bm1, Nm1, C, bNm1);
}
#endif

#if defined(QUORVIS_FAKE_STALLING)
QIM_EXPORT bool Newton(TBlockPar* B) { return quorvis::Newton(B) || SourceAboveTheStall(B); }
#elif !defined(QUORVIS_FAKE_NO_Newton)
QIM_EXPORT bool Newton(TBlockPar* B) { return quorvis::Newton(B); }
#endif

#ifndef QUORVIS_FAKE_NO_FuncCompo
QIM_EXPORT bool FuncCompo(TBlockPar* B, uint16_t Op, int32_t Line, TI* Ai, double* iq, int32_t Branch, bool Def,
                          char16_t* Ano, int32_t N, int16_t* Ok)
{
    return quorvis::FuncCompo(B, Op, Line, Ai, iq, Branch, Def, Ano, N, Ok);
}
#endif
