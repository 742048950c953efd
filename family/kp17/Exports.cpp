// The plug-in's entry points: thin C shells over Kp17.h. Nothing escapes them.
#include "family/kp17/Kp17.h"
#include "contract/ComponentExports.h"
#include "platform/Export.h"

#include <type_traits>

// Unnamed parameters are ones this plug-in does not use; they stay because the asserts below fix
// the signature.
QIM_EXPORT bool MakeCompo(HostWindow*, uint16_t i, PTAc* A, TabDll*, PTPa*, double*, uint16_t)
{
    try {
        return kp17::Make(i, A);
    } catch (...) {
        return false;
    }
}

QIM_EXPORT bool InitParCompo(HostWindow*, uint16_t i, uint16_t* NumR, PTAc* A, PTRc* R, PTabd, uint16_t* Rang,
                             PPTp, uint16_t, PTPa)
{
    try {
        return kp17::EnterLines(i, NumR, A, R, Rang);
    } catch (...) {
        return false;
    }
}

QIM_EXPORT bool CalCompo(uint16_t Op, PTAc*, PTRc* R, uint16_t, TabDll*, int32_t i, TI* Ai, TI* Vi, double* iq,
                         TI* Vm, int32_t i1, TI*, TI*, double, double, double, bool, char16_t*, int32_t, TA*,
                         int16_t* Ok, PTPa*, int32_t)
{
    try {
        return kp17::Calculate(Op, R, i, Ai, Vi, iq, Vm, i1, Ok);
    } catch (...) {
        // An exception gives true here, where the other two entry points give false.
        return true;
    }
}

// These stop the build when a signature drifts from the contract's function types, a mismatch that
// a call through an exported symbol would not reveal.
static_assert(std::is_same_v<decltype(MakeCompo), MakeCompoFn>);
static_assert(std::is_same_v<decltype(InitParCompo), InitParCompoFn>);
static_assert(std::is_same_v<decltype(CalCompo), CalCompoFn>);
