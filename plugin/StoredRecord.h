// What the component services share about a stored transistor: reading its
// numbers for a placed component and filling the component's data block.
#pragma once

#include <array>
#include <cstdint>

#include "model/DataBlock.h"
#include "model/Derivation.h"
#include "model/TransistorFields.h"
#include "contract/UtilTrU4.h"
#include "plugin/DatabaseLibrary.h"
#include "plugin/Errors.h"

namespace qimtra {

using ChampsRecord = std::array<double, NombreChamps>;

enum class RecordRead {
    Done,          // NombresTr holds the record
    EntryMissing,  // ReadNumDB is absent: reported with `missing`; the database stays open
    Refused,       // no such record, or too few fields: reported; the caller closes
};

// Reads record `record` (from 1) of a loaded session into NombresTr.
RecordRead ReadRecord(DatabaseSession& session, int64_t record, Erreur missing);

// Fields 0..42 of the record just read.
ChampsRecord RecordFields();

// Dpt[0..42] = the fields, Dpt[43..45] = BetaF, BetaR, IS0.
void WriteDataBlock(double* Dpt, const ChampsRecord& fields, const DerivedValues& derived);

}  // namespace qimtra
