// What keeps one writer from silently undoing another's changes to a database file:
// the identity of the file as a load saw it, and an advisory lock on the file's folder
// that every save of this library holds while it checks the file and replaces it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace tabor {

// The file a database was loaded from. On POSIX it is kept open so that its
// identity (device and inode) cannot pass to another file while the database is
// loaded; on Windows its identity (volume and file index) and change stamp (size
// and time of the last write) are kept, and the file is not held open, so that
// other programs may replace it as they would any file.
class LoadedFile {
public:
    LoadedFile() = default;
#ifndef _WIN32
    // Takes over `fd`, open on the file that was read through the name `path`.
    LoadedFile(const std::string& path, int fd);
#else
    // Takes the identity and the change stamp of `file` (a HANDLE), open on the
    // file that was read through the name `path`; the handle stays the caller's.
    LoadedFile(const std::string& path, void* file);
#endif
    ~LoadedFile();
    LoadedFile(LoadedFile&& other) noexcept;
    LoadedFile& operator=(LoadedFile&& other) noexcept;
    LoadedFile(const LoadedFile&) = delete;
    LoadedFile& operator=(const LoadedFile&) = delete;

#ifndef _WIN32
    bool Known() const { return fd_ >= 0; }
#else
    bool Known() const { return known_; }
#endif
    const std::string& Path() const { return path_; }
    // Whether `path` names the loaded file: the same name, or a name that leads to the
    // same place (through symbolic links; on Windows, the same full path in any case).
    bool IsNamedBy(const std::string& path) const;
#ifndef _WIN32
    // Empty when the file that `path` names now is the one that was loaded, unchanged;
    // otherwise what happened to it since. `now` is what stat found at `path` (the
    // save's own look at its target), null when it found nothing.
    std::string ChangeAt(const std::string& path, const struct stat* now) const;
#else
    // The same for the file that `path` names now, opened here to see it.
    std::string ChangeAt(const std::string& path) const;
#endif

private:
    std::string path_;
    std::string real_;  // `path_` with its symbolic links resolved (on Windows: its full path)
#ifndef _WIN32
    int fd_ = -1;
    struct stat seen_ {};
#else
    struct Stamp {
        uint32_t volume = 0;
        uint64_t index = 0;
        uint64_t size = 0;
        uint64_t lastWrite = 0;  // 100 ns since 1601
    };
    static bool StampOf(void* file, Stamp* stamp);
    bool known_ = false;
    Stamp seen_{};
#endif
};

// An exclusive lock held by every save of this library for the check, the writing
// and the replacement of a file in a folder: on POSIX an advisory lock (flock) on
// the folder itself; on Windows a byte-range lock (LockFileEx) on the hidden file
// ".tabor-lock" in the folder, which is made by the first save and stays there.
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
#ifndef _WIN32
    bool Held() const { return fd_ >= 0; }
#else
    bool Held() const { return file_ != nullptr; }
#endif

private:
#ifndef _WIN32
    int fd_ = -1;
#else
    void* file_ = nullptr;  // HANDLE
#endif
};

// The folder of `path` ("." without one, "/" at the top) and its last name; on
// Windows both separators count.
std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

#ifndef _WIN32
// `path` with every symbolic link resolved, also when the last link leads to a file
// that does not exist yet; `path` itself when it cannot be resolved.
std::string LinkTarget(const std::string& path);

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
