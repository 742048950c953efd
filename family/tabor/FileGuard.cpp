/*
 * Remembers which file a database was read from, detects whether that file was since removed,
 * replaced or edited, and serializes saves into one folder with flock. A LoadedFile pairs an open
 * descriptor with the stat taken at construction, and ChangeAt compares both with a fresh look at
 * the path. WriteFileAtomically resolves the name with LinkTarget, takes the FolderLock on the
 * resulting folder and only then asks ChangeAt, so that while the lock is held no other save of
 * this library comes between the check and the rename.
 */
#include "family/tabor/FileGuard.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "family/tabor/DatabaseFormat.h"

namespace tabor {
namespace {

// How long a save waits for another one in the same folder before it gives up.
constexpr auto kLockPatience = std::chrono::seconds(10);
// The link depth at which the system itself gives up (ELOOP).
constexpr int kMaxLinks = 40;

// realpath allocates the result with malloc, hence the free. An empty string means the path could
// not be resolved, for instance because nothing exists there.
std::string RealPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// The nanoseconds matter: two writes within the same second differ only there.
bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

LoadedFile::LoadedFile(const std::string& path, int fd) : path_(path), real_(RealPath(path)), fd_(fd)
{
    // Without a stat there is nothing to compare with later, so the descriptor is given up.
    // Known() is then false and IsNamedBy matches no path.
    if (fd_ >= 0 && ::fstat(fd_, &seen_) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

LoadedFile::~LoadedFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// The source must end up with -1, or both destructors would close the same descriptor number,
// which might belong to another file by then.
LoadedFile::LoadedFile(LoadedFile&& other) noexcept
    : path_(std::move(other.path_)), real_(std::move(other.real_)), fd_(std::exchange(other.fd_, -1)),
      seen_(other.seen_)
{
}

LoadedFile& LoadedFile::operator=(LoadedFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(other.path_);
        real_ = std::move(other.real_);
        fd_ = std::exchange(other.fd_, -1);
        seen_ = other.seen_;
    }
    return *this;
}

bool LoadedFile::IsNamedBy(const std::string& path) const
{
    if (!Known())
        return false;
    // This comparison needs no file on disk, so a loaded file that was deleted still matches and
    // ChangeAt gets to report the removal.
    if (path == path_)
        return true;
    const std::string real = RealPath(path);
    return !real.empty() && real == real_;
}

std::string LoadedFile::ChangeAt(const std::string& path, const struct stat* now) const
{
    if (now == nullptr)
        return Quoted(path) + " was removed since it was loaded";
    // A save that renames a new file into place changes the inode; an edit in place keeps it and
    // is left to the next check.
    if (now->st_dev != seen_.st_dev || now->st_ino != seen_.st_ino)
        return Quoted(path) + " was replaced since it was loaded (saved by another program or process)";
    struct stat held {};
    if (::fstat(fd_, &held) != 0 || held.st_size != seen_.st_size || !SameTime(held.st_mtim, seen_.st_mtim))
        return Quoted(path) + " was changed since it was loaded";
    return {};
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // releases the lock
}

bool FolderLock::Take(const std::string& folder, std::string* error)
{
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        const int code = errno;
        if (code == EACCES)
            return true;  // a folder the user may search but not read: no lock
        *error = "cannot lock the folder " + Quoted(folder) + ": " + std::strerror(code);
        return false;
    }
    // A steady clock keeps the wait the same length when the system time is adjusted.
    const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
    auto pause = std::chrono::microseconds(200);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        if (code == ENOLCK || code == EOPNOTSUPP || code == ENOTSUP || code == EINVAL) {
            ::close(fd_);  // a file system without locks
            fd_ = -1;
            return true;
        }
        // A held lock and an interrupted call are both tried again until the deadline; other
        // errors end the wait at once.
        if ((code != EWOULDBLOCK && code != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            *error = "cannot lock the folder " + Quoted(folder) + ": " +
                     (code == EWOULDBLOCK ? std::string("another save there has not finished")
                                          : std::string(std::strerror(code)));
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        std::this_thread::sleep_for(pause);
        // The pause doubles from 200 microseconds: 400, 800 and so on to 25600, then stays at
        // 50000.
        pause = std::min(pause * 2, std::chrono::microseconds(50000));
    }
    return true;
}

std::string LinkTarget(const std::string& path)
{
    std::string current = path;
    // After kMaxLinks steps `current` may still be a link, as in a cycle; WriteFileAtomically
    // checks for that with lstat.
    for (int depth = 0; depth < kMaxLinks; ++depth) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;
        // Some file systems report size 0 for a link, hence the fallback. The extra byte shows
        // truncation: a result that fills the buffer may have been cut, so it is refused.
        std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<size_t>(n) >= link.size())
            return path;
        link.resize(static_cast<size_t>(n));
        if (link.empty())
            return path;
        if (link.front() == '/') {
            current = link;
        } else {
            // A relative link counts from the folder that holds it: "/d/a" pointing to "b" leads
            // to "/d/b".
            const size_t slash = current.rfind('/');
            current = slash == std::string::npos ? link : current.substr(0, slash + 1) + link;
        }
    }
    // The folders on the way may be links too; the file itself is the last one followed.
    const std::string realFolder = RealPath(FolderOf(current));
    if (realFolder.empty())
        return current;
    const std::string name = BaseNameOf(current);
    return realFolder == "/" ? "/" + name : realFolder + "/" + name;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/x" the cut below would leave an empty string rather than the root.
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tabor
