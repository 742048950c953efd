// The entry points of the family's database library ("tabor.dll"), as the
// plug-in looks them up by name. The library checks its definitions against
// these types.
#pragma once

#include <cstdint>

using LoadDBFn = int32_t(const char16_t* FileName, int32_t* FieldCount);
using ReadNumDBFn = bool(int32_t Record, double* Numbers, int64_t HighIndex);
using NumCountDBFn = int32_t(int32_t Record);
using ReadPCharDBFn = bool(int32_t Record, int32_t Field, char16_t* Buffer);
using WriteNumDBFn = bool(int32_t Record, const double* Numbers, int64_t HighIndex);
using AppendDBFn = int32_t(const char16_t* Name, const char16_t* Text, const double* Numbers, int64_t HighIndex);
using WritePCharDBFn = bool(int32_t Record, int32_t Field, const char16_t* Text);
using SaveDBFn = bool(const char16_t* FileName);
using CloseDBFn = void();
using ErrorDBFn = int32_t(char16_t* Buffer, int32_t Size);
using SetFolderDBFn = void(const char16_t* Folder);
// The absolute path a file name stands for in LoadDB and SaveDB; its length.
using PathDBFn = int32_t(const char16_t* FileName, char16_t* Buffer, int32_t Size);
