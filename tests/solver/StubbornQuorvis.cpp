// The math library with a Newton that never converges: every other entry is
// the real one. NewtonCalls tells how often it was called.
#include <atomic>

#include "family/quorvis/Quorvis.h"
#include "platform/Export.h"

namespace {
std::atomic<int64_t> g_calls{0};
}

QIM_EXPORT double StrQimToFloat(const char16_t* Text) { return quorvis::StrQimToFloat(Text); }
QIM_EXPORT void FloatToStrQim(double Value, char16_t* Buffer, int32_t MaxChars)
{
    quorvis::FloatToStrQim(Value, Buffer, MaxChars);
}
QIM_EXPORT platform::MutexHandle MathLock() { return quorvis::MathLock(); }
QIM_EXPORT bool CycMat(PTA A, int32_t bm1, int32_t Nm1, PTA C, int32_t bNm1)
{
    return quorvis::CycMat(A, bm1, Nm1, C, bNm1);
}
QIM_EXPORT bool Newton(TBlockPar* B)
{
    g_calls.fetch_add(1);
    quorvis::Newton(B);
    return true;
}
QIM_EXPORT bool FuncCompo(TBlockPar* B, uint16_t Op, int32_t Line, TI* Ai, double* iq, int32_t Branch, bool Def,
                          char16_t* Ano, int32_t N, int16_t* Ok)
{
    return quorvis::FuncCompo(B, Op, Line, Ai, iq, Branch, Def, Ano, N, Ok);
}
QIM_EXPORT int64_t NewtonCalls() { return g_calls.load(); }
