// The selector's import without its window: record NumTr of the database file
// becomes the selected transistor and the editor's working values, as the
// reference host's curves command and the tests need it.
#pragma once

#include <cstdint>

namespace qimtra {

// Reads record NumTr (from 1) of the module state's database file: its name,
// its numeric fields, then NumTr, NomTr, TypeTr and ParEd. Failures are
// reported with the selector's numbered errors and leave the state unchanged.
bool ImportRecord(int32_t NumTr);

}  // namespace qimtra
