// A math library identical to libquorvis.so except for one entry point, which
// the build leaves out with QUORVIS_FAKE_NO_<entry>.
#include "family/quorvis/Quorvis.h"
#include "platform/Export.h"

#ifndef QUORVIS_FAKE_NO_StrQimToFloat
// The quorvis:: qualifier is needed: without it the call would find this exported function of the
// same name and recurse.
QIM_EXPORT double StrQimToFloat(const char16_t* Text) { return quorvis::StrQimToFloat(Text); }
#endif

#ifndef QUORVIS_FAKE_NO_FloatToStrQim
QIM_EXPORT void FloatToStrQim(double Value, char16_t* Buffer, int32_t MaxChars)
{
    quorvis::FloatToStrQim(Value, Buffer, MaxChars);
}
#endif

#ifndef QUORVIS_FAKE_NO_MathLock
// Passes on the library's own handle. Nothing is created or locked here, so whoever calls this
// export gets the same handle that quorvis::MathLock returns.
QIM_EXPORT platform::MutexHandle MathLock() { return quorvis::MathLock(); }
#endif

#ifndef QUORVIS_FAKE_NO_CycMat
QIM_EXPORT bool CycMat(PTA A, int32_t bm1, int32_t Nm1, PTA C, int32_t bNm1)
{
    return quorvis::CycMat(A, bm1, Nm1, C, bNm1);
}
#endif

#ifndef QUORVIS_FAKE_NO_Newton
QIM_EXPORT bool Newton(TBlockPar* B) { return quorvis::Newton(B); }
#endif

#ifndef QUORVIS_FAKE_NO_FuncCompo
QIM_EXPORT bool FuncCompo(TBlockPar* B, uint16_t Op, int32_t Line, TI* Ai, double* iq, int32_t Branch, bool Def,
                          char16_t* Ano, int32_t N, int16_t* Ok)
{
    // Pointers go through untouched, so anything written through them lands directly in the
    // caller's memory.
    return quorvis::FuncCompo(B, Op, Line, Ai, iq, Branch, Def, Ano, N, Ok);
}
#endif
