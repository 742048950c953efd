// Reloading a placed transistor from its stored record, optionally after moving
// it to another stored transistor of the same type.
#include <string>

#include "model/Derivation.h"
#include "contract/SharedArray.h"
#include "plugin/DatabaseLibrary.h"
#include "plugin/ExportGuard.h"
#include "contract/PluginExports.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "plugin/PinLetters.h"
#include "plugin/StoredRecord.h"
#include "platform/Lock.h"
#include "platform/Text.h"

using namespace qimtra;

namespace {

constexpr bool kFailed = true;
constexpr bool kUpdated = false;

// True on failure, like the exports. Takes the lock itself.
bool ReloadComponent(uint16_t i, PTAc* A, uint16_t NumLg)
{
    platform::LockGuard lock(LibraryLock());
    SetCurrentLanguage(NumLg);
    AComposant& component = SharedArray<AComposant>::At(A == nullptr ? nullptr : *A, i);
    platform::SetFieldText(component.RTypCompo, 10, u"Tra");
    const PinPositions pins = FindPinLetters(component);
    if (component.RPtr == nullptr) {
        ReportFault(u"ChangeCompo", "component " + std::to_string(i) + " has no data block");
        return kFailed;
    }
    if (BlockTooShort(component)) {
        ReportFault(u"ChangeCompo",
                    "component " + std::to_string(i) + " has a data block too short for its 46 values");
        return kFailed;
    }

    const std::optional<StoredTransistor> stored = ReadStoredTransistor(
        int64_t{component.RNumCompo} + 1, {Erreur::ChangeLoadDB, Erreur::ChangeReadNum, Erreur::ChangeCloseDB});
    if (!stored || !stored->closed)
        return kFailed;
    const StoredFields& fields = stored->fields;
    const std::optional<DerivedValues> derived = DeriveStored(fields);
    if (!derived)
        return kFailed;
    WriteDataBlock(component.RPtr, fields, *derived);
    component.RLgPtr = static_cast<uint16_t>(TailleDpt);
    SetLeadNumbers(component, fields[Field::Type], pins);
    return kUpdated;
}

// Moves the component to stored transistor N when the host's rules allow it.
// True on failure.
bool MoveComponent(uint16_t i, PTAc* A, TabDll* TBDll, bool Change, int32_t k, int32_t N)
{
    platform::LockGuard lock(LibraryLock());
    AComposant& component = SharedArray<AComposant>::At(A == nullptr ? nullptr : *A, i);
    if (!Change || k == -1 || int32_t{component.RNumCompo} == N)
        return kUpdated;
    const TabLibDll& list = SharedArray<TabLibDll>::At(TBDll == nullptr ? nullptr : *TBDll, k);
    if (list.Composant != component.RComposant)
        return kUpdated;  // the chosen list belongs to another kind of component
    if (N < 0 || N > 65535) {
        ReportFault(u"NumChgCompo", "stored transistor " + std::to_string(N) + " outside 0..65535");
        return kFailed;
    }
    if (component.RPtr == nullptr) {
        ReportFault(u"NumChgCompo", "component " + std::to_string(i) + " has no data block");
        return kFailed;
    }

    const std::optional<StoredTransistor> stored =
        ReadStoredTransistor(int64_t{N} + 1, {Erreur::NumChgLoadDB, Erreur::NumChgReadNum, Erreur::NumChgCloseDB});
    if (!stored)
        return kFailed;
    // A transistor never changes between NPN and PNP this way.
    if (component.RPtr[Field::Type] == stored->fields[Field::Type])
        component.RNumCompo = static_cast<uint16_t>(N);
    return stored->closed ? kUpdated : kFailed;
}

}  // namespace

QIM_EXPORT bool ChangeCompo(HostWindow*, uint16_t i, uint16_t, PTAc* A, TabDll*, PTPa*, uint16_t NumLg)
{
    return GuardExport(u"ChangeCompo", kFailed, [&] { return ReloadComponent(i, A, NumLg); });
}

QIM_EXPORT bool NumChgCompo(HostWindow*, uint16_t i, uint16_t, PTAc* A, TabDll* TBDll, PTPa*, bool Change,
                            int32_t k, int32_t N)
{
    return GuardExport(u"NumChgCompo", kFailed, [&] {
        // The move holds the lock and gives it up before the reload takes it anew.
        if (MoveComponent(i, A, TBDll, Change, k, N) == kFailed)
            return kFailed;
        return ReloadComponent(i, A, CurrentLanguage());
    });
}

QIM_EXPORT bool OpenCompo(HostWindow*, uint16_t i, PTAc* A, TabDll*, PTPa*, uint16_t NumLg)
{
    return GuardExport(u"OpenCompo", kFailed, [&] { return ReloadComponent(i, A, NumLg); });
}
