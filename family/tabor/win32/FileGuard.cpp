// What keeps one writer from undoing another's changes on Windows: the loaded
// file's identity and change stamp, and a byte-range lock on a file of the
// folder that every save of this library takes (the POSIX side locks the
// folder itself, which Windows cannot lock).
#include "family/tabor/FileGuard.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "family/tabor/DatabaseFormat.h"
#include "family/tabor/win32/SystemReason.h"
#include "platform/Text.h"

namespace tabor {
namespace {

// How long a save waits for another one in the same folder before it gives up.
constexpr auto kLockPatience = std::chrono::seconds(10);
// The lock file of a folder.
constexpr const char* kLockFile = ".tabor-lock";

std::wstring Wide(const std::string& path)
{
    // wchar_t is 16 bits on Windows, so copying unit by unit keeps the UTF-16 intact, surrogate
    // pairs included.
    const std::u16string wide = platform::FromUtf8(path);
    return std::wstring(wide.begin(), wide.end());
}

// The full path of `path`, upper-cased as the file system compares names.
std::wstring ComparableFullPath(const std::string& path)
{
    // Gives an empty string when the system cannot resolve the path; IsNamedBy counts that as no
    // match.
    const std::wstring wide = Wide(path);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0)
            return {};
        // On success the call returns the length without the terminating null, so less than the
        // buffer's size. When the buffer is too small it returns the size needed, null included,
        // and the loop runs again with that much room.
        if (n < full.size()) {
            full.resize(n);
            break;
        }
        full.resize(n);
    }
    std::replace(full.begin(), full.end(), L'/', L'\\');
    CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    return full;
}

// Closes the handle on every way out of the scope, so ChangeAt can return early at any point.
struct OwnedHandle {
    HANDLE handle;
    ~OwnedHandle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};

}  // namespace

bool LoadedFile::StampOf(void* file, Stamp* stamp)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(static_cast<HANDLE>(file), &info))
        return false;
    stamp->volume = info.dwVolumeSerialNumber;
    // Each half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
    // undefined. High 1 and low 5 give 4294967301.
    stamp->index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    stamp->size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    stamp->lastWrite = (uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
    return true;
}

// The handle is only borrowed for reading the stamp; the caller still closes it. Without a usable
// handle the object stays unknown, IsNamedBy answers false, and a save then skips the check for
// changes.
LoadedFile::LoadedFile(const std::string& path, void* file) : path_(path)
{
    known_ = file != nullptr && file != INVALID_HANDLE_VALUE && StampOf(file, &seen_);
    if (known_) {
        const std::wstring full = ComparableFullPath(path);
        real_ = platform::ToUtf8(std::u16string(full.begin(), full.end()));
    }
}

LoadedFile::~LoadedFile() = default;

LoadedFile::LoadedFile(LoadedFile&& other) noexcept = default;

LoadedFile& LoadedFile::operator=(LoadedFile&& other) noexcept = default;

bool LoadedFile::IsNamedBy(const std::string& path) const
{
    if (!Known())
        return false;
    // The same spelling matches even if no full path could be had at load time.
    if (path == path_)
        return true;
    const std::wstring full = ComparableFullPath(path);
    // real_ is empty if resolving failed at load, so without the test for empty two failures would
    // pass for the same file.
    return !full.empty() && platform::ToUtf8(std::u16string(full.begin(), full.end())) == real_;
}

// An empty result means unchanged. Contents are not compared: a new write time alone counts as a
// change. seen_ must be filled, which IsNamedBy answering true ensures.
std::string LoadedFile::ChangeAt(const std::string& path) const
{
    // Asks for attributes only and shares everything, so the look does not get in the way of
    // others who have the file open.
    OwnedHandle now{CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (now.handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return Quoted(path) + " was removed since it was loaded";
        return "cannot see whether " + Quoted(path) + " changed since it was loaded: " + SystemReason(code);
    }
    Stamp stamp;
    if (!StampOf(now.handle, &stamp))
        return "cannot see whether " + Quoted(path) + " changed since it was loaded: " + SystemReason(GetLastError());
    // Identity comes first: a file moved over the old name has another index, whatever its size
    // and time.
    if (stamp.volume != seen_.volume || stamp.index != seen_.index)
        return Quoted(path) + " was replaced since it was loaded (saved by another program or process)";
    if (stamp.size != seen_.size || stamp.lastWrite != seen_.lastWrite)
        return Quoted(path) + " was changed since it was loaded";
    return {};
}

FolderLock::~FolderLock()
{
    if (file_ != nullptr)
        CloseHandle(static_cast<HANDLE>(file_));  // releases the lock
}

// True means the save may go on, not that the lock is held: where locking is impossible file_
// stays null. Callers that rely on exclusion must ask Held(), as WriteFileAtomically does before
// it removes stale temporaries.
bool FolderLock::Take(const std::string& folder, std::string* error)
{
    const char last = folder.back();
    // "C:\" gives "C:\.tabor-lock", "C:\data" gives "C:\data\.tabor-lock".
    const std::string name = folder == "."                    ? std::string(kLockFile)
                             : last == '\\' || last == '/' ? folder + kLockFile
                                                             : folder + "\\" + kLockFile;
    // Everyone may open the file at once; the byte lock below, not the opening, decides who goes
    // first. The file stays behind after the save.
    HANDLE file = CreateFileW(Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A folder where the lock cannot be made (a read-only share): no lock, as
        // on POSIX; a folder that is not there is a reason to stop.
        if (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT)
            return true;
        *error = "cannot lock the folder " + Quoted(folder) + ": " + SystemReason(code);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
    // Doubles from 200 microseconds: 200, 400, 800 and so on to 25600, then 50000 for each further
    // wait.
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        // Zeroed, it sets the offset to 0; the lock covers one byte there, which Windows allows
        // even in an empty file.
        OVERLAPPED whole{};
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole))
            break;
        const DWORD code = GetLastError();
        if (code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION) {
            CloseHandle(file);  // a file system without locks
            return true;
        }
        // Only a lock held by someone else is worth waiting for; other errors end the attempt at
        // once. The deadline is checked after a failed try, so at least one is made.
        if (code != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= deadline) {
            *error = "cannot lock the folder " + Quoted(folder) + ": " +
                     (code == ERROR_LOCK_VIOLATION ? std::string("another save there has not finished")
                                                   : SystemReason(code));
            CloseHandle(file);
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(50000));
    }
    // From here the destructor owns the handle.
    file_ = file;
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    // "C:\x" lies in "C:\", "\x" in "\".
    if (slash == 0 || (slash == 2 && path[1] == ':'))
        return path.substr(0, slash + 1);
    // "C:\data\x.db" gives "C:\data", without the separator.
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tabor
