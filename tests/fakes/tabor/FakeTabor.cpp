// A copy of libtabor that lacks one entry point: the build defines TABOR_WITHOUT_<name>
// for the entry point to leave out. Everything else forwards to the real library code.
#include "family/tabor/TaborApi.h"
#include "platform/Export.h"

#ifndef TABOR_WITHOUT_LoadDB
// The wrappers keep no state between calls: whatever ties a LoadDB to later reads, writes and the
// CloseDB lives behind the tabor functions.
QIM_EXPORT int32_t LoadDB(const char16_t* FileName, int32_t* FieldCount)
{
    return tabor::LoadDB(FileName, FieldCount);
}
#endif

#ifndef TABOR_WITHOUT_ReadNumDB
QIM_EXPORT bool ReadNumDB(int32_t Record, double* Numbers, int64_t HighIndex)
{
    return tabor::ReadNumDB(Record, Numbers, HighIndex);
}
#endif

// This entry point has no TABOR_WITHOUT_ guard, so it is exported in every build of this copy,
// whichever macro is defined.
QIM_EXPORT int32_t NumCountDB(int32_t Record)
{
    return tabor::NumCountDB(Record);
}

#ifndef TABOR_WITHOUT_ReadPCharDB
QIM_EXPORT bool ReadPCharDB(int32_t Record, int32_t Field, char16_t* Buffer)
{
    return tabor::ReadPCharDB(Record, Field, Buffer);
}
#endif

#ifndef TABOR_WITHOUT_WriteNumDB
// Numbers and HighIndex are forwarded as given, with no check or narrowing here, and the result is
// the library's own answer.
QIM_EXPORT bool WriteNumDB(int32_t Record, const double* Numbers, int64_t HighIndex)
{
    return tabor::WriteNumDB(Record, Numbers, HighIndex);
}
#endif

#ifndef TABOR_WITHOUT_AppendDB
QIM_EXPORT int32_t AppendDB(const char16_t* Name, const char16_t* Text, const double* Numbers, int64_t HighIndex)
{
    return tabor::AppendDB(Name, Text, Numbers, HighIndex);
}
#endif

#ifndef TABOR_WITHOUT_WritePCharDB
QIM_EXPORT bool WritePCharDB(int32_t Record, int32_t Field, const char16_t* Text)
{
    return tabor::WritePCharDB(Record, Field, Text);
}
#endif

#ifndef TABOR_WITHOUT_SaveDB
QIM_EXPORT bool SaveDB(const char16_t* FileName)
{
    return tabor::SaveDB(FileName);
}
#endif

#ifndef TABOR_WITHOUT_CloseDB
QIM_EXPORT void CloseDB()
{
    tabor::CloseDB();
}
#endif

// Also unguarded, like SetFolderDB below: a copy that lacks another entry point still exports this
// one.
QIM_EXPORT int32_t ErrorDB(char16_t* Buffer, int32_t Size)
{
    return tabor::ErrorDB(Buffer, Size);
}

QIM_EXPORT void SetFolderDB(const char16_t* Folder)
{
    tabor::SetFolderDB(Folder);
}
