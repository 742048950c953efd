// What keeps one writer from silently undoing another's changes to a database file:
// the identity of the file as a load saw it, and an advisory lock on the file's folder
// that every save of this library holds while it checks the file and replaces it.
#pragma once

#include <string>
#include <utility>

#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace tabor {

// The file a database was loaded from, kept open so that its identity (device and
// inode) cannot pass to another file while the database is loaded.
class LoadedFile {
public:
    LoadedFile() = default;
    // Takes over `fd`, open on the file that was read through the name `path`.
    LoadedFile(const std::string& path, int fd);
    ~LoadedFile();
    LoadedFile(LoadedFile&& other) noexcept;
    LoadedFile& operator=(LoadedFile&& other) noexcept;
    LoadedFile(const LoadedFile&) = delete;
    LoadedFile& operator=(const LoadedFile&) = delete;

    bool Known() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
#ifndef _WIN32
    // Whether `path` names the loaded file: the same name, or a name that leads to the
    // same place through symbolic links.
    bool IsNamedBy(const std::string& path) const;
    // Empty when the file that `path` names now is the one that was loaded, unchanged;
    // otherwise what happened to it since. `now` is what stat found at `path` (the
    // save's own look at its target), null when it found nothing.
    std::string ChangeAt(const std::string& path, const struct stat* now) const;
#endif

private:
    std::string path_;
    std::string real_;  // `path_` with its symbolic links resolved
    int fd_ = -1;
    struct stat seen_ {};
};

#ifndef _WIN32
// What follows serves the POSIX save alone: on Windows a save does not check the
// loaded file nor lock the folder yet, and a LoadedFile there only holds the name.

// An exclusive advisory lock (flock) on a folder, held by every save of this library
// for the check, the writing and the replacement of a file in it.
class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Waits a few seconds at most for another save to finish; false with *error when
    // another save holds the lock all that time. A folder that cannot be locked (not
    // readable, or on a file system without locks) is no reason to refuse a save: the
    // save goes on without the lock (Held() is then false).
    bool Take(const std::string& folder, std::string* error);
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// `path` with every symbolic link resolved, also when the last link leads to a file
// that does not exist yet; `path` itself when it cannot be resolved.
std::string LinkTarget(const std::string& path);

// The folder of `path` ("." without one, "/" at the top) and its last name.
std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

// A descriptor closed at the end of the scope unless released.
struct OwnedFd {
    int fd = -1;
    OwnedFd() = default;
    explicit OwnedFd(int owned) : fd(owned) {}
    ~OwnedFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int Release() { return std::exchange(fd, -1); }
};
#endif

}  // namespace tabor
