// The in-memory transistor database and its XML file: parsing, checking and writing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tabor {

class LoadedFile;
class SaveSteps;

// Version of the file layout this library reads and writes.
inline constexpr int kFileVersion = 1;
// Larger files are refused before they are read: far beyond any real database (the
// 65,536 records a host can place take about 100 MB).
inline constexpr size_t kMaxFileBytes = size_t{512} << 20;
// A file larger than this must begin its <database> element within these first bytes;
// anything else is refused after reading only them.
inline constexpr size_t kHeadBytes = 64 << 10;

struct Record {
    std::u16string name;   // text field 1
    std::u16string text;   // text field 2
    std::vector<double> numbers;
};

struct Database {
    std::vector<Record> records;  // file order, record 1 first

    // The largest numeric field count among the records (0 without records).
    size_t FieldCount() const;
};

// Line and column (both from 1, column in characters) of a byte offset in UTF-8 text.
struct TextPosition {
    size_t line = 1;
    size_t column = 1;
};
TextPosition PositionOf(std::string_view text, size_t offset);

// Parses a whole file's bytes. On failure returns false and describes the fault in
// *error: the file label, the line and column, and what is wrong; *out is then empty.
bool ParseDatabase(std::string_view bytes, std::string_view label, Database* out, std::string* error);

// Reads and parses the file at `path`, reading it once. A name that is not a regular
// file is refused before anything could block on it. With `origin`, the file stays
// open in *origin so that a later save can tell whether it changed.
bool LoadDatabase(const std::string& path, Database* out, std::string* error, LoadedFile* origin = nullptr);

// The file text of a database; every number reads back to the same bits (NaN payloads aside).
std::string SerializeDatabase(const Database& database);

// Writes the database to `path` through `steps` (WriteFileAtomically, with `origin`).
bool SaveDatabase(const std::string& path, const Database& database, SaveSteps& steps, std::string* error,
                  LoadedFile* origin = nullptr);


}  // namespace tabor
