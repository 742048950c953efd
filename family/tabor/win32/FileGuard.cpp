// On Windows a loaded file is not followed yet: every save goes ahead as before,
// without the check that the file is unchanged since the load (see the POSIX side).
#include "family/tabor/FileGuard.h"

namespace tabor {

LoadedFile::LoadedFile(const std::string& path, int) : path_(path) {}

LoadedFile::~LoadedFile() = default;

LoadedFile::LoadedFile(LoadedFile&& other) noexcept = default;

LoadedFile& LoadedFile::operator=(LoadedFile&& other) noexcept = default;

bool LoadedFile::IsNamedBy(const std::string&) const
{
    return false;
}

std::string LoadedFile::ChangeAt(const std::string&) const
{
    return {};
}

FolderLock::~FolderLock() = default;

bool FolderLock::Take(const std::string&, std::string*)
{
    return true;
}

std::string LinkTarget(const std::string& path)
{
    return path;
}

}  // namespace tabor
