// The in-memory transistor database and its XML file: parsing, checking and writing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tabor {

class SaveSteps;

// Version of the file layout this library reads and writes.
inline constexpr int kFileVersion = 1;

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

// Reads and parses the file at `path`.
bool LoadDatabase(const std::string& path, Database* out, std::string* error);

// The file text of a database; every number reads back to the same bits (NaN payloads aside).
std::string SerializeDatabase(const Database& database);

// Writes the database to `path` through `steps` (a temporary file renamed over the target).
bool SaveDatabase(const std::string& path, const Database& database, SaveSteps& steps, std::string* error);


}  // namespace tabor
