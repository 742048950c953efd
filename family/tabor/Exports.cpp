// The exported entry points of libtabor: thin C shells over the library's functions.
#include "family/tabor/TaborApi.h"
#include "contract/DatabaseExports.h"
#include "platform/Export.h"

#include <type_traits>

// The tabor:: qualifier is what makes this a forwarder: without it the call would find this very
// function and recurse without end.
QIM_EXPORT int32_t LoadDB(const char16_t* FileName, int32_t* FieldCount)
{
    return tabor::LoadDB(FileName, FieldCount);
}

// HighIndex is the last index, not a count, so 9 means Numbers must have room for ten values. A
// shorter record is padded with zeros.
QIM_EXPORT bool ReadNumDB(int32_t Record, double* Numbers, int64_t HighIndex)
{
    return tabor::ReadNumDB(Record, Numbers, HighIndex);
}

// Gives -1 on failure, since 0 could be a real count.
QIM_EXPORT int32_t NumCountDB(int32_t Record)
{
    return tabor::NumCountDB(Record);
}

// No size is passed, so Buffer must hold kTextFieldUnits + 1 units however short the text is.
QIM_EXPORT bool ReadPCharDB(int32_t Record, int32_t Field, char16_t* Buffer)
{
    return tabor::ReadPCharDB(Record, Field, Buffer);
}

QIM_EXPORT bool WriteNumDB(int32_t Record, const double* Numbers, int64_t HighIndex)
{
    return tabor::WriteNumDB(Record, Numbers, HighIndex);
}

// Returns the new record's number, counted from 1, so 0 can stand for failure.
QIM_EXPORT int32_t AppendDB(const char16_t* Name, const char16_t* Text, const double* Numbers, int64_t HighIndex)
{
    return tabor::AppendDB(Name, Text, Numbers, HighIndex);
}

QIM_EXPORT bool WritePCharDB(int32_t Record, int32_t Field, const char16_t* Text)
{
    return tabor::WritePCharDB(Record, Field, Text);
}

QIM_EXPORT bool SaveDB(const char16_t* FileName)
{
    return tabor::SaveDB(FileName);
}

QIM_EXPORT void CloseDB()
{
    tabor::CloseDB();
}

// The result is the full length of the message, which may exceed what fitted into Size units.
QIM_EXPORT int32_t ErrorDB(char16_t* Buffer, int32_t Size)
{
    return tabor::ErrorDB(Buffer, Size);
}

QIM_EXPORT void SetFolderDB(const char16_t* Folder)
{
    tabor::SetFolderDB(Folder);
}

QIM_EXPORT int32_t PathDB(const char16_t* FileName, char16_t* Buffer, int32_t Size)
{
    return tabor::PathDB(FileName, Buffer, Size);
}

// Each definition must match its contract type exactly. Changing one parameter here without the
// contract stops the build instead of breaking callers at run time.
static_assert(std::is_same_v<decltype(LoadDB), LoadDBFn>);
static_assert(std::is_same_v<decltype(ReadNumDB), ReadNumDBFn>);
static_assert(std::is_same_v<decltype(NumCountDB), NumCountDBFn>);
static_assert(std::is_same_v<decltype(ReadPCharDB), ReadPCharDBFn>);
static_assert(std::is_same_v<decltype(WriteNumDB), WriteNumDBFn>);
static_assert(std::is_same_v<decltype(AppendDB), AppendDBFn>);
static_assert(std::is_same_v<decltype(WritePCharDB), WritePCharDBFn>);
static_assert(std::is_same_v<decltype(SaveDB), SaveDBFn>);
static_assert(std::is_same_v<decltype(CloseDB), CloseDBFn>);
static_assert(std::is_same_v<decltype(ErrorDB), ErrorDBFn>);
static_assert(std::is_same_v<decltype(SetFolderDB), SetFolderDBFn>);
static_assert(std::is_same_v<decltype(PathDB), PathDBFn>);
