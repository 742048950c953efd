#include "family/tabor/SaveSteps.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabor {
namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

std::string Reason()
{
    const int code = errno;
    return code != 0 ? std::strerror(code) : "unknown failure";
}

// Makes the rename durable; the new file is already in place, so a failure here
// cannot be undone and is not reported.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

FILE* PosixSaveSteps::Create(const std::string& target, std::string* tempPath)
{
    const std::string folder = FolderOf(target);
    std::string pattern = (folder == "/" ? "" : folder) + "/." + BaseNameOf(target) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // The replacement keeps the permissions of the file it replaces.
    struct stat existing {};
    const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    ::fchmod(fd, mode);
    FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const int code = errno;
        ::close(fd);
        ::unlink(name.data());
        errno = code;
        return nullptr;
    }
    *tempPath = name.data();
    return file;
}

bool PosixSaveSteps::Write(FILE* file, std::string_view data)
{
    errno = 0;
    return std::fwrite(data.data(), 1, data.size(), file) == data.size();
}

bool PosixSaveSteps::Flush(FILE* file)
{
    return std::fflush(file) == 0;
}

bool PosixSaveSteps::Sync(FILE* file)
{
    return ::fsync(::fileno(file)) == 0;
}

bool PosixSaveSteps::Close(FILE* file)
{
    return std::fclose(file) == 0;
}

bool PosixSaveSteps::Rename(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixSaveSteps::Remove(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

bool WriteFileAtomically(const std::string& requested, std::string_view data, SaveSteps& steps,
                         std::string* error)
{
    // Through a symbolic link the linked file is replaced, not the link.
    std::string target = requested;
    struct stat link {};
    if (::lstat(requested.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = ::realpath(requested.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    std::string temp;
    errno = 0;
    FILE* file = steps.Create(target, &temp);
    if (file == nullptr) {
        *error = "cannot create a temporary file in " + Quoted(FolderOf(target)) + ": " + Reason();
        return false;
    }
    auto fail = [&](const char* what, bool closed) {
        *error = std::string("cannot ") + what + " " + Quoted(temp) + ": " + Reason();
        if (!closed)
            steps.Close(file);
        steps.Remove(temp);
        return false;
    };
    errno = 0;
    if (!steps.Write(file, data))
        return fail("write", false);
    errno = 0;
    if (!steps.Flush(file))
        return fail("flush", false);
    errno = 0;
    if (!steps.Sync(file))
        return fail("sync", false);
    errno = 0;
    if (!steps.Close(file))
        return fail("close", true);
    errno = 0;
    if (!steps.Rename(temp, target)) {
        *error = "cannot rename " + Quoted(temp) + " to " + Quoted(target) + ": " + Reason();
        steps.Remove(temp);
        return false;
    }
    SyncFolder(FolderOf(target));
    return true;
}

}  // namespace tabor
