// On Windows a loaded file is not followed yet: every save goes ahead as before,
// without the check that the file is unchanged since the load (see the POSIX side).
#include "family/tabor/FileGuard.h"

namespace tabor {

LoadedFile::LoadedFile(const std::string& path, int) : path_(path) {}

LoadedFile::~LoadedFile() = default;

LoadedFile::LoadedFile(LoadedFile&& other) noexcept = default;

LoadedFile& LoadedFile::operator=(LoadedFile&& other) noexcept = default;

}  // namespace tabor
