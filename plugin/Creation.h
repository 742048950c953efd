// Creation of a placed transistor: its symbol geometry, its data block and its
// lead numbers, checked for simulation.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "contract/UtilTrU4.h"
#include "plugin/ModuleState.h"
#include "plugin/StoredRecord.h"

namespace qimtra {

// The default geometry of the 16 x 16 symbol; no other byte changes.
void ResetGeometry(AComposant& component);

// The component builder behind MakeCompo, also called by the test bench. It
// takes no lock (the caller must not run it beside another user of the
// database). True when the component is ready for simulation. Throws
// std::out_of_range for an `i` outside `A` and std::bad_alloc when memory runs
// out; every other failure is reported to the host and gives false.
// `fileName` is the database file the record is read from: the exports use
// the default, the test bench the file the editor works on.
bool MakeCompoTr(HostWindow* H, uint16_t i, PTAc* A, TabDll* TBDll, PTPa* Parm, double* Dpt,
                 uint16_t NumLg, std::u16string_view fileName = DatabaseFileName);

// The stored fields of record `record` (from 1) of `fileName`, read as
// MakeCompoTr reads them (its error lines when the read fails), under the
// library's lock.
std::optional<StoredFields> ReadStoredFields(int64_t record, std::u16string_view fileName = DatabaseFileName);

// MakeCompoTr with the record's fields given (read once by ReadStoredFields
// for a caller that places the same record many times); null: read them.
bool MakeCompoTr(HostWindow* H, uint16_t i, PTAc* A, TabDll* TBDll, PTPa* Parm, double* Dpt, uint16_t NumLg,
                 const StoredFields* stored, std::u16string_view fileName = DatabaseFileName);

}  // namespace qimtra
