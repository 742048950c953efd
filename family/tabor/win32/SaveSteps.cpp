// Replacing the database file on Windows: under the folder's lock, the loaded
// file checked for changes by others, then a temporary file beside the target,
// written, flushed to the disk, given the target's attributes and moved over
// it in one step.
#include "family/tabor/SaveSteps.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "family/tabor/DatabaseFormat.h"
#include "family/tabor/FileGuard.h"
#include "family/tabor/TempNames.h"
#include "family/tabor/win32/SystemReason.h"
#include "platform/Text.h"

namespace tabor {
namespace {

std::wstring Wide(const std::string& path)
{
    const std::u16string wide = platform::FromUtf8(path);
    return std::wstring(wide.begin(), wide.end());
}

std::string Narrow(const wchar_t* text)
{
    return platform::ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(text)));
}

// `name` in the folder of `target`.
std::string Beside(const std::string& target, const std::string& name)
{
    const std::string folder = FolderOf(target);
    if (folder == ".")
        return name;
    const char last = folder.back();
    return last == '\\' || last == '/' ? folder + name : folder + "\\" + name;
}

// The system's reason for the last failure: a Win32 error if one is set, else errno's.
std::string Reason()
{
    if (const DWORD code = GetLastError(); code != 0)
        return SystemReason(code);
    return errno != 0 ? std::strerror(errno) : "unknown failure";
}

void ClearErrors()
{
    SetLastError(0);
    errno = 0;
}

// Temporary files of `target` that a killed save left. Every save holds the
// folder's lock while its temporary file exists, so under the lock any such
// name is stale.
void RemoveStaleTemporaries(const std::string& target)
{
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(Wide(Beside(target, "." + BaseNameOf(target) + kTempMarker + "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::string> stale;
    do {
        const std::string name = Narrow(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsTemporaryOf(target, name))
            stale.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    for (const std::string& name : stale)
        DeleteFileW(Wide(Beside(target, name)).c_str());
}

// Windows does not replace a file that another process holds open, as a load
// does for a moment while it reads: the move is tried again for a while. Saves
// of this library cannot come in between, since the folder's lock is held.
constexpr auto kReaderPatience = std::chrono::seconds(5);

bool RenameWaitingForReaders(SaveSteps& steps, const std::string& from, const std::string& to)
{
    const auto deadline = std::chrono::steady_clock::now() + kReaderPatience;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        ClearErrors();
        if (steps.Rename(from, to))
            return true;
        const DWORD code = GetLastError();
        if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) ||
            std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

// Attributes the new file takes over from the one it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

FILE* Win32SaveSteps::Create(const std::string& target, std::string* tempPath)
{
    thread_local std::mt19937_64 random(std::random_device{}() ^ GetCurrentProcessId());
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string name = Beside(target, "." + BaseNameOf(target) + kTempMarker + TempLetters(random));
        HANDLE handle = CreateFileW(Wide(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return nullptr;
        }
        const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
        FILE* file = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
        if (file == nullptr) {
            if (descriptor >= 0)
                _close(descriptor);
            else
                CloseHandle(handle);
            DeleteFileW(Wide(name).c_str());
            return nullptr;
        }
        *tempPath = name;
        return file;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return nullptr;
}

bool Win32SaveSteps::Write(FILE* file, std::string_view data)
{
    return std::fwrite(data.data(), 1, data.size(), file) == data.size();
}

bool Win32SaveSteps::Flush(FILE* file) { return std::fflush(file) == 0; }

bool Win32SaveSteps::Sync(FILE* file)
{
    const intptr_t handle = _get_osfhandle(_fileno(file));
    return handle != -1 && FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

// The temporary file is named from its creation on.
bool Win32SaveSteps::Link(FILE*, const std::string&, std::string*) { return true; }

bool Win32SaveSteps::Close(FILE* file) { return std::fclose(file) == 0; }

bool Win32SaveSteps::Rename(const std::string& from, const std::string& to)
{
    return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool Win32SaveSteps::Remove(const std::string& path) { return DeleteFileW(Wide(path).c_str()) != 0; }

bool WriteFileAtomically(const std::string& target, std::string_view data, SaveSteps& steps, std::string* error,
                         LoadedFile* origin)
{
    FolderLock lock;
    if (!lock.Take(FolderOf(target), error))
        return false;
    const DWORD attributes = GetFileAttributesW(Wide(target).c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    const bool fromOrigin = origin != nullptr && origin->IsNamedBy(target);
    if (fromOrigin) {
        const std::string change = origin->ChangeAt(target);
        if (!change.empty()) {
            *error = change + "; nothing is written, so as not to undo that (load it again)";
            return false;
        }
    }
    if (exists) {
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
            *error = Quoted(target) + " is not a regular file; it is not replaced";
            return false;
        }
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            *error = Quoted(target) + " may not be written (" + std::strerror(EACCES) + "); it is not replaced";
            return false;
        }
    }
    if (lock.Held())
        RemoveStaleTemporaries(target);  // without the lock they could be another save's

    std::string temp;
    ClearErrors();
    FILE* file = steps.Create(target, &temp);
    if (file == nullptr) {
        *error = "cannot create a temporary file in " + Quoted(FolderOf(target)) + ": " + Reason();
        return false;
    }
    auto fail = [&](const std::string& what, bool closed) {
        *error = what + ": " + Reason();
        if (!closed)
            steps.Close(file);
        steps.Remove(temp);
        return false;
    };
    ClearErrors();
    if (!steps.Write(file, data))
        return fail("cannot write " + Quoted(temp), false);
    ClearErrors();
    if (!steps.Flush(file))
        return fail("cannot flush " + Quoted(temp), false);
    ClearErrors();
    if (!steps.Sync(file))
        return fail("cannot sync " + Quoted(temp), false);
    ClearErrors();
    if (!steps.Link(file, target, &temp))
        return fail("cannot name " + Quoted(temp), false);
    ClearErrors();
    if (!steps.Close(file))
        return fail("cannot close " + Quoted(temp), true);
    ClearErrors();
    if (exists && (attributes & kKeptAttributes) != 0 &&
        !SetFileAttributesW(Wide(temp).c_str(), attributes & kKeptAttributes))
        return fail("cannot keep the attributes of " + Quoted(target), true);
    // The move is the one step that replaces the target; until it the old file stays whole.
    if (!RenameWaitingForReaders(steps, temp, target)) {
        *error = "cannot rename " + Quoted(temp) + " to " + Quoted(target) + ": " + Reason();
        steps.Remove(temp);
        return false;
    }
    // The database now stands for the new file (under the lock no other save of
    // this library can have replaced it since).
    if (fromOrigin) {
        HANDLE saved = CreateFileW(Wide(target).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        *origin = LoadedFile(origin->Path(), saved);
        if (saved != INVALID_HANDLE_VALUE)
            CloseHandle(saved);
    }
    return true;
}

}  // namespace tabor
