#include "family/tabor/SaveSteps.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "family/tabor/DatabaseFormat.h"
#include "family/tabor/FileGuard.h"
#include "family/tabor/TempNames.h"

namespace tabor {
namespace {

// Permissions of a file that did not exist before.
constexpr mode_t kNewFileMode = 0644;

std::string TempPrefix(const std::string& target)
{
    const std::string folder = FolderOf(target);
    return (folder == "/" ? "" : folder) + "/." + BaseNameOf(target) + kTempMarker;
}

std::string RandomTempName(const std::string& target)
{
    thread_local std::mt19937_64 random(std::random_device{}() ^ static_cast<uint64_t>(::getpid()));
    return TempPrefix(target) + TempLetters(random);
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

// Temporary files of `target` that a killed save left. Every save holds the folder's
// lock while its temporary file has a name, so under the lock any such name is stale.
void RemoveStaleTemporaries(const std::string& target)
{
    DIR* folder = ::opendir(FolderOf(target).c_str());
    if (folder == nullptr)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(folder))
        if (IsTemporaryOf(target, entry->d_name))
            stale.emplace_back(entry->d_name);
    for (const std::string& name : stale)
        ::unlinkat(::dirfd(folder), name.c_str(), 0);
    ::closedir(folder);
}

}  // namespace

FILE* PosixSaveSteps::Create(const std::string& target, std::string* tempPath)
{
    tempPath->clear();
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Without support in the file system (or the kernel), a named file instead.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return nullptr;
#endif
    if (fd < 0) {
        std::string pattern = TempPrefix(target) + std::string(kTempLetters, 'X');
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        *tempPath = pattern;
    }
    FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const int code = errno;
        ::close(fd);
        if (!tempPath->empty())
            ::unlink(tempPath->c_str());
        tempPath->clear();
        errno = code;
        return nullptr;
    }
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

bool PosixSaveSteps::Link(FILE* file, const std::string& target, std::string* tempPath)
{
    if (!tempPath->empty())
        return true;
    const int fd = ::fileno(file);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = RandomTempName(target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            *tempPath = name;
            return true;
        }
        // Without /proc the descriptor itself (this needs more privileges).
        if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0 &&
            ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
            *tempPath = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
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
                         std::string* error, LoadedFile* origin)
{
    // Through symbolic links the file they lead to is replaced, never a link.
    const std::string target = LinkTarget(requested);
    struct stat link {};
    if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        *error = Quoted(requested) + ": too many levels of symbolic links";
        return false;
    }
    FolderLock lock;
    if (!lock.Take(FolderOf(target), error))
        return false;
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    const bool fromOrigin = origin != nullptr && (origin->IsNamedBy(requested) || origin->IsNamedBy(target));
    if (fromOrigin) {
        const std::string change = origin->ChangeAt(target, exists ? &existing : nullptr);
        if (!change.empty()) {
            *error = change + "; nothing is written, so as not to undo that (load it again)";
            return false;
        }
    }
    if (exists) {
        if (!S_ISREG(existing.st_mode)) {
            *error = Quoted(target) + " is not a regular file; it is not replaced";
            return false;
        }
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            *error = Quoted(target) + " may not be written (" + Reason() + "); it is not replaced";
            return false;
        }
    }
    if (lock.Held())
        RemoveStaleTemporaries(target);  // without the lock they could be another save's

    std::string temp;
    errno = 0;
    FILE* file = steps.Create(target, &temp);
    if (file == nullptr) {
        *error = "cannot create a temporary file in " + Quoted(FolderOf(target)) + ": " + Reason();
        return false;
    }
    auto newFile = [&] { return temp.empty() ? "the new copy of " + Quoted(target) : Quoted(temp); };
    auto fail = [&](const std::string& what, bool closed) {
        *error = what + ": " + Reason();
        if (!closed)
            steps.Close(file);
        if (!temp.empty())
            steps.Remove(temp);
        return false;
    };
    // The replacement keeps the owner, the group and the permissions of the file it
    // replaces; when the owner cannot be kept, the file is not replaced.
    const int fd = ::fileno(file);
    struct stat mine {};
    errno = 0;
    if (exists && ::fstat(fd, &mine) == 0 && (mine.st_uid != existing.st_uid || mine.st_gid != existing.st_gid) &&
        ::fchown(fd, existing.st_uid, existing.st_gid) != 0)
        return fail("cannot keep the owner (user " + std::to_string(existing.st_uid) + ", group " +
                        std::to_string(existing.st_gid) + ") of " + Quoted(target),
                    false);
    errno = 0;
    if (::fchmod(fd, exists ? (existing.st_mode & 07777) : kNewFileMode) != 0)
        return fail("cannot keep the permissions of " + Quoted(target), false);
    errno = 0;
    if (!steps.Write(file, data))
        return fail("cannot write " + newFile(), false);
    errno = 0;
    if (!steps.Flush(file))
        return fail("cannot flush " + newFile(), false);
    errno = 0;
    if (!steps.Sync(file))
        return fail("cannot sync " + newFile(), false);
    errno = 0;
    if (!steps.Link(file, target, &temp))
        return fail("cannot name " + newFile() + " in " + Quoted(FolderOf(target)), false);
    // The new file stays open for `origin`, which stands for it after the rename.
    OwnedFd saved;
    if (fromOrigin)
        saved.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    errno = 0;
    if (!steps.Close(file))
        return fail("cannot close " + newFile(), true);
    errno = 0;
    if (!steps.Rename(temp, target)) {
        *error = "cannot rename " + Quoted(temp) + " to " + Quoted(target) + ": " + Reason();
        steps.Remove(temp);
        return false;
    }
    SyncFolder(FolderOf(target));
    if (fromOrigin)
        *origin = LoadedFile(origin->Path(), saved.Release());
    return true;
}

}  // namespace tabor
