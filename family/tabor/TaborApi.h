// The database library's entry points as C++ functions; the exported C shells
// forward to these. One database per library instance, guarded by one mutex.
// Boolean results are true on success.
#pragma once

#include <cstdint>
#include <string>

namespace tabor {

// Text fields are cut to this many UTF-16 units so that they and their terminator fit
// the callers' 255-byte buffers.
inline constexpr int kTextFieldUnits = 126;
// More numeric fields than this per record are refused by the writer.
inline constexpr int64_t kMaxFields = 1 << 20;

int32_t LoadDB(const char16_t* fileName, int32_t* fieldCount);
bool ReadNumDB(int32_t record, double* numbers, int64_t highIndex);
// The number of numeric fields of one record (LoadDB reports the largest); -1 when
// the record does not exist.
int32_t NumCountDB(int32_t record);
bool ReadPCharDB(int32_t record, int32_t field, char16_t* buffer);
bool WriteNumDB(int32_t record, const double* numbers, int64_t highIndex);
// Adds a record after the last one; returns its number (from 1), 0 on failure.
int32_t AppendDB(const char16_t* name, const char16_t* text, const double* numbers, int64_t highIndex);
// Replaces text field `field` (1 = name, 2 = description, as ReadPCharDB numbers them).
bool WritePCharDB(int32_t record, int32_t field, const char16_t* text);
bool SaveDB(const char16_t* fileName);
void CloseDB();
int32_t ErrorDB(char16_t* buffer, int32_t size);
void SetFolderDB(const char16_t* folder);
// The absolute path a file name given to LoadDB or SaveDB stands for, copied
// as ErrorDB copies; its full length, 0 for no name.
int32_t PathDB(const char16_t* fileName, char16_t* buffer, int32_t size);

// The path a file name given to LoadDB or SaveDB stands for.
std::string ResolvePath(const std::string& fileName);

}  // namespace tabor
