// The bitmaps of the palette and of placed transistors.
#include "contract/SharedArray.h"
#include "plugin/Creation.h"
#include "plugin/DatabaseLibrary.h"
#include "plugin/ExportGuard.h"
#include "contract/PluginExports.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "plugin/Resources.h"
#include "plugin/StoredRecord.h"
#include "platform/Lock.h"

using namespace qimtra;

namespace {

// Any type that IsNpn rejects gets the PNP picture; there is no third outcome.
BitmapHandle TypeImage(double type) { return LoadBitmapResource(IsNpn(type) ? "NPN" : "PNP"); }

}  // namespace

QIM_EXPORT void ImagCompo(int32_t Num, BitmapHandle* Bmp, uint16_t)
{
    GuardExport(u"ImagCompo", [&] {
        if (Bmp == nullptr)
            return;
        // Number 0 is not a record, as those start at 1; it gets a fixed picture without the lock
        // or a database read.
        if (Num == 0) {
            *Bmp = LoadBitmapResource("LTRAN");
            return;
        }
        platform::LockGuard lock(LibraryLock());
        // Closed under the lock, so that no other thread's load is closed under it.
        const std::optional<StoredTransistor> stored =
            ReadStoredTransistor(Num, {Erreur::ImagLoadDB, Erreur::ImagReadNum, Erreur::ImagCloseDB});
        // When the read fails, the caller's handle keeps its former value.
        if (stored)
            *Bmp = TypeImage(stored->fields[Field::Type]);
    });
}

QIM_EXPORT void DonneCompo(BitmapHandle* Bmp, AComposant* A, bool Defaut)
{
    GuardExport(u"DonneCompo", [&] {
        if (Bmp == nullptr || A == nullptr) {
            ReportFault(u"DonneCompo", Bmp == nullptr ? "no bitmap variable" : "no component");
            return;
        }
        platform::LockGuard lock(LibraryLock());
        // RNumCompo counts from 0 and records from 1, so a component holding 0 shows record 1 and
        // one holding 65535 shows record 65536.
        const std::optional<StoredTransistor> stored = ReadStoredTransistor(
            int64_t{A->RNumCompo} + 1, {Erreur::DonneLoadDB, Erreur::DonneReadNum, Erreur::DonneCloseDB});
        if (!stored)
            return;
        *Bmp = TypeImage(stored->fields[Field::Type]);
        // A failed close comes after a good read: the picture is already set, but the component's
        // geometry is left alone.
        if (!stored->closed)
            return;
        if (Defaut)
            ResetGeometry(*A);
    });
}

QIM_EXPORT void SupImage(BitmapHandle* Bmp)
{
    GuardExport(u"SupImage", [&] {
        platform::LockGuard lock(LibraryLock());
        if (Bmp == nullptr)
            return;
        // The handle is cleared right after the deletion, so the host's variable does not go on
        // naming a deleted bitmap.
        platform::DeleteBitmap(*Bmp);
        *Bmp = nullptr;
    });
}
