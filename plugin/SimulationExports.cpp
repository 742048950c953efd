// The three simulation entries: shells over the model that keep every fault
// inside the library and set the caller's language for the texts it reads.
#include <string_view>

#include "contract/PluginExports.h"
#include "model/InitParTr.h"
#include "model/OperatingPoint.h"
#include "model/SimulationStep.h"
#include "plugin/ExportGuard.h"
#include "plugin/ModuleState.h"
#include "platform/Lock.h"

using namespace qimtra;

namespace {
// Known at compile time: the guard on the hot path measures no text.
constexpr std::u16string_view kInitParCompo = u"InitParCompo";
constexpr std::u16string_view kCalCompo = u"CalCompo";
constexpr std::u16string_view kCalOpera = u"CalOpera";
}  // namespace

QIM_EXPORT bool InitParCompo(HostWindow*, uint16_t i, uint16_t* NumR, PTAc* A, PTRc* R, PTabd, uint16_t* Rang, PPTp,
                             uint16_t NumLg, PTPa)
{
    return GuardExport(kInitParCompo, false, [&] {
        platform::LockGuard guard(LibraryLock());
        SetCurrentLanguage(NumLg);
        return InitParTr(i, NumR, A, R, Rang, nullptr);
    });
}

QIM_EXPORT bool CalCompo(uint16_t Op, PTAc* A, PTRc* R, uint16_t NumLg, TabDll*, int32_t i, TI* Ai, TI* Vi,
                         double* iq, TI* Vm, int32_t i1, TI* Par, TI* Par2, double, double Ta, double T, bool,
                         char16_t* Ano, int32_t N, TA* TY, int16_t* Ok, PTPa*, int32_t)
{
    return GuardExport(kCalCompo, true, [&] {
        SetCurrentLanguage(NumLg);
        return SimulationStep(Op, A, R, i, Ai, Vi, iq, Vm, i1, Par, Par2, Ta, T, Ano, N, TY, Ok);
    });
}

QIM_EXPORT bool CalOpera(PTAc* A, PTRc* R, TI* Vm, uintptr_t, uint16_t NumLg, uintptr_t, int32_t i, uintptr_t,
                         TOpera* Res, int32_t i1, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                         uintptr_t, TI* Par2)
{
    return GuardExport(kCalOpera, true, [&] {
        platform::LockGuard guard(LibraryLock());
        SetCurrentLanguage(NumLg);
        return OperatingPoint(A, R, Vm, i, Res, i1, Par2);
    });
}
