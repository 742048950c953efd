// What the component services share about a stored transistor: reading its
// numbers for a placed component and filling the component's data block.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/DataBlock.h"
#include "model/Derivation.h"
#include "model/TransistorFields.h"
#include "contract/UtilTrU4.h"
#include "plugin/DatabaseLibrary.h"
#include "plugin/Errors.h"

namespace qimtra {

// The numbered errors of one operation's database steps.
struct StoredErrors {
    Erreur load;
    Erreur readNumbers;
    Erreur close;
};

struct StoredTransistor {
    StoredFields fields{};
    std::u16string name;  // text field 1, when it was asked for
    bool closed = false;  // CloseDB went through; otherwise its failure has been reported
};

// The sequence every component service runs on a stored transistor: load the
// database file, read record `record` (from 1) and, given `nameError`, its
// name, then close the file. Nothing when the load or a read failed, after the
// report: a refused record is closed first, a missing entry leaves the file as
// it is. The caller holds the library's lock.
std::optional<StoredTransistor> ReadStoredTransistor(int64_t record, const StoredErrors& errors,
                                                     std::optional<Erreur> nameError = std::nullopt,
                                                     std::u16string_view fileName = DatabaseSession::DefaultFileName());

// The derived values of stored fields; nothing, after the fixed exception
// line, when the arithmetic faulted.
std::optional<DerivedValues> DeriveStored(const StoredFields& fields);

// Dpt[0..42] = the fields, Dpt[43..45] = BetaF, BetaR, IS0.
void WriteDataBlock(double* Dpt, const StoredFields& fields, const DerivedValues& derived);

}  // namespace qimtra
