// What the component services share about a stored transistor: reading its
// numbers for a placed component and filling the component's data block.
#pragma once

#include <array>
#include <cstdint>

#include "model/Derivation.h"
#include "model/TransistorFields.h"
#include "model/UtilTrU4.h"
#include "plugin/DatabaseLibrary.h"
#include "plugin/Errors.h"

namespace qimtra {

using ChampsRecord = std::array<double, NombreChamps>;

// Entries of the data block after the record's fields.
inline constexpr int IndexBetaF = 43;
inline constexpr int IndexBetaR = 44;
inline constexpr int IndexIS0 = 45;

enum class RecordRead {
    Done,          // NombresTr holds the record
    EntryMissing,  // ReadNumDB is absent: reported with `missing`; the database stays open
    Refused,       // no such record, or too few fields: reported; the caller closes
};

// Reads record `record` (from 1) of a loaded session into NombresTr.
RecordRead ReadRecord(DatabaseSession& session, int64_t record, Erreur missing);

// Fields 0..42 of the record just read.
ChampsRecord RecordFields();

// Bytes of the data block that the library writes (entries 0 to 45).
inline constexpr int32_t OctetsEcrits = (IndexIS0 + 1) * static_cast<int32_t>(sizeof(double));

// True when the host recorded a block length too short for the entries the
// library writes (0 counts as not recorded).
inline bool BlockTooShort(const AComposant& component)
{
    return component.RLgPtr != 0 && component.RLgPtr < OctetsEcrits;
}

// Dpt[0..42] = the fields, Dpt[43..45] = BetaF, BetaR, IS0.
void WriteDataBlock(double* Dpt, const ChampsRecord& fields, const DerivedValues& derived);

// The type field compared exactly: 1 is an NPN; every other value counts as PNP
// where one of the two must be chosen.
inline bool IsNpn(double type) { return type == 1.0; }

}  // namespace qimtra
