// Replacing the database file on Windows: a temporary file beside the target,
// written, flushed to the disk and moved over the target in one step.
#include "family/tabor/SaveSteps.h"

#include <windows.h>

#include <io.h>

#include <cerrno>
#include <cstring>

#include "family/tabor/DatabaseFormat.h"
#include "family/tabor/win32/SystemReason.h"
#include "platform/Text.h"

namespace tabor {
namespace {

std::wstring Wide(const std::string& path)
{
    const std::u16string wide = platform::FromUtf8(path);
    return std::wstring(wide.begin(), wide.end());
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    return path.substr(0, slash == 0 ? 1 : slash);
}

std::string BaseNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

}  // namespace

FILE* Win32SaveSteps::Create(const std::string& target, std::string* tempPath)
{
    const std::string stem = FolderOf(target) + "\\~" + BaseNameOf(target) + ".";
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stem + std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(GetTickCount64() + attempt) + ".tmp";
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

// The check against `origin` and the folder lock are not done on Windows yet (see
// FileGuard on POSIX).
bool WriteFileAtomically(const std::string& target, std::string_view data, SaveSteps& steps, std::string* error,
                         LoadedFile*)
{
    std::string temp;
    ClearErrors();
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
    ClearErrors();
    if (!steps.Write(file, data))
        return fail("write", false);
    ClearErrors();
    if (!steps.Flush(file))
        return fail("flush", false);
    ClearErrors();
    if (!steps.Sync(file))
        return fail("sync", false);
    ClearErrors();
    if (!steps.Link(file, target, &temp))
        return fail("name", false);
    ClearErrors();
    if (!steps.Close(file))
        return fail("close", true);
    ClearErrors();
    // The move is the one step that replaces the target; until it the old file stays whole.
    if (!steps.Rename(temp, target)) {
        *error = "cannot rename " + Quoted(temp) + " to " + Quoted(target) + ": " + Reason();
        steps.Remove(temp);
        return false;
    }
    return true;
}

}  // namespace tabor
