// The output writer on Windows: the temporary file is created with CREATE_NEW
// under a fresh random name beside the target, flushed with FlushFileBuffers
// and put in place by ReplaceFileW, which keeps the replaced file's attributes
// and security (its owner and access list), or by MoveFileExW for a new file.
// A named pipe or the console is written as a stream; a folder, another device
// and a read-only file are refused.
#include "platform/OutputFile.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/FilePath.h"
#include "platform/Text.h"
#include "platform/win32/SystemMessage.h"

namespace platform {
namespace {

constexpr int kNameAttempts = 100;
constexpr const char kNameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::wstring Wide(const std::string& path)
{
    const std::u16string wide = FromUtf8(path);
    return std::wstring(wide.begin(), wide.end());
}

// The full path with the system's separators: ReplaceFileW refuses a relative
// name with "/" in it ("The directory name is invalid").
std::wstring FullPath(const std::string& path)
{
    const std::wstring wide = Wide(path);
    // The sizing call counts the terminator, the second call does not. A second result of `size`
    // or more means the path grew in between; the name is then used as given.
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return wide;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size)
        return wide;
    full.resize(length);
    return full;
}

std::string Reason(DWORD code)
{
    const std::string text = code != 0 ? win32::SystemMessage(code) : std::string();
    if (!text.empty())
        return text;
    return code != 0 ? "system error " + std::to_string(code) : "the system gave no reason";
}

std::string RandomNameBeside(const std::string& target)
{
    thread_local std::mt19937_64 random(std::random_device{}() ^ static_cast<uint64_t>(GetCurrentProcessId()));
    // For "a.txt" the name looks like "~a.txt.Xy3kQ9.tmp". It lies in the target's folder so that
    // the final rename stays on one volume.
    std::string name = JoinPath(FolderOf(target), "~" + BaseNameOf(target) + ".");
    for (int k = 0; k < 6; ++k)
        name += kNameLetters[random() % (sizeof kNameLetters - 1)];
    return name + ".tmp";
}

// A C stream over a handle; the handle is closed when the stream cannot be made.
std::FILE* StreamOf(HANDLE handle)
{
    // Ownership moves on at each step: the descriptor takes over the handle, then the stream takes
    // over the descriptor. From here on `_close` or `fclose` closes the handle too, and a
    // CloseHandle besides would close it twice.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* stream = _fdopen(descriptor, "wb");
    if (stream == nullptr)
        _close(descriptor);
    return stream;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

// Callers work out `reason` from errno or the last error before this runs, since Discard's own
// calls may change both. Discard leaves `fault_` and `error_` alone, so the cause can still be
// read afterwards.
bool OutputFile::Fail(WriteFault fault, const std::string& reason)
{
    fault_ = fault;
    error_ = "cannot write " + path_ + ": " + reason;
    Discard();
    return false;
}

bool OutputFile::Open(const std::string& path)
{
    checkOnly_ = false;
    return Start(path);
}

// Goes the same way as Open, down to creating a temporary file, which proves that the folder
// accepts one; Discard then deletes it. A pipe or console is not opened for writing. The fault and
// its message remain for the caller.
bool OutputFile::Check(const std::string& path)
{
    checkOnly_ = true;
    const bool writable = Start(path);
    checkOnly_ = false;
    Discard();
    return writable;
}

bool OutputFile::Start(const std::string& path)
{
    Discard();
    path_ = path;
    fault_ = WriteFault::None;
    error_.clear();
    if (path == "-") {
        _setmode(_fileno(stdout), _O_BINARY);  // the file's bytes, without CR before LF
        stream_ = stdout;
        // `standardOutput_` marks a stream this object does not own, which Discard and Commit must
        // leave open.
        streaming_ = standardOutput_ = true;
        return true;
    }
    if (path.empty())
        return Fail(WriteFault::Refused, "the file name is empty");
    target_ = path;  // the system follows links itself
    return OpenTarget();
}

bool OutputFile::OpenTarget()
{
    const std::wstring wide = Wide(target_);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Fail(WriteFault::Refused, "it is a folder, not a regular file; it is not replaced");
    // What the name stands for, asked without any access ("NUL", "CON" and pipes have no file attributes).
    HANDLE probe = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Nothing there yet means a new file. A missing folder passes here as well and is reported
        // when the temporary file cannot be created in it.
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND)
            return Fail(WriteFault::Refused, Reason(code));
        replaces_ = false;
    } else {
        const DWORD type = GetFileType(probe);
        DWORD consoleMode = 0;
        const bool console = type == FILE_TYPE_CHAR && GetConsoleMode(probe, &consoleMode) != 0;
        CloseHandle(probe);
        if (type == FILE_TYPE_PIPE || console) {
            if (checkOnly_)
                return true;
            HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
            if (handle == INVALID_HANDLE_VALUE)
                return Fail(WriteFault::Refused, Reason(GetLastError()));
            stream_ = StreamOf(handle);
            if (stream_ == nullptr)
                return Fail(WriteFault::Refused, std::strerror(errno));
            streaming_ = true;
            return true;
        }
        if (type != FILE_TYPE_DISK)
            return Fail(WriteFault::Refused, type == FILE_TYPE_CHAR
                                                 ? "it is a character device, not a regular file; it is not replaced"
                                                 : "it is not a regular file; it is not replaced");
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
            return Fail(WriteFault::Refused, "it is read-only; it is not replaced");
        // A trial open that changes nothing in the file. It brings out a denied access or another
        // program's lock now, before any output is written, rather than at the final replacement.
        HANDLE writable = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
        if (writable == INVALID_HANDLE_VALUE)
            return Fail(WriteFault::Refused, Reason(GetLastError()) + "; it is not replaced");
        CloseHandle(writable);
        replaces_ = true;
    }
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD code = 0;
    // Only a name already taken is worth another draw; any other error would meet the next name
    // too and ends the loop. The share mode of 0 keeps others from opening the file while it is
    // written.
    for (int attempt = 0; handle == INVALID_HANDLE_VALUE && attempt < kNameAttempts; ++attempt) {
        const std::string name = RandomNameBeside(target_);
        handle = CreateFileW(Wide(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Recorded at once, so that Discard deletes the file whatever fails next.
        if (handle != INVALID_HANDLE_VALUE)
            temp_ = name;
        else if ((code = GetLastError()) != ERROR_FILE_EXISTS)
            break;
    }
    if (handle == INVALID_HANDLE_VALUE)
        return Fail(WriteFault::Refused, "cannot create a file in " + FolderOf(target_) + ": " + Reason(code));
    stream_ = StreamOf(handle);
    if (stream_ == nullptr)
        return Fail(WriteFault::Refused, std::strerror(errno));
    return true;
}

bool OutputFile::Write(std::string_view bytes)
{
    if (stream_ == nullptr)
        return false;
    // Cleared so that a failure which sets no errno is not reported with an older code.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size())
        return Fail(WriteFault::Failed, errno != 0 ? std::strerror(errno) : "the system gave no reason");
    return true;
}

// Empties the C buffer, flushes to the disk, closes, then renames; until that last step a regular
// target keeps its old content. Standard output ends after the first step, a pipe or console after
// the close.
bool OutputFile::Commit()
{
    if (stream_ == nullptr) {
        // An earlier fault keeps its own message; this one is for a Commit without a successful
        // Open.
        if (fault_ == WriteFault::None)
            fault_ = WriteFault::Failed, error_ = "cannot write " + path_ + ": it was not opened";
        return false;
    }
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0)
        return Fail(WriteFault::Failed, errno != 0 ? std::strerror(errno) : "the system gave no reason");
    if (standardOutput_) {
        stream_ = nullptr;
        return true;
    }
    if (!streaming_) {
        // The data must reach the disk before the rename, or a crash could leave the target's name
        // on incomplete content. Streams skip this: on a pipe the call would wait until the reader
        // has taken everything.
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream_)));
        if (FlushFileBuffers(handle) == 0)
            return Fail(WriteFault::Failed, "cannot flush it to the disk: " + Reason(GetLastError()));
    }
    const bool closed = std::fclose(stream_) == 0;
    const int closeCode = errno;
    // Cleared before a possible Fail, whose Discard would otherwise close the stream a second
    // time. The close itself has to precede the rename, because the temporary file was opened
    // without sharing.
    stream_ = nullptr;
    if (!closed)
        return Fail(WriteFault::Failed, std::strerror(closeCode));
    if (streaming_)
        return true;
    const std::wstring from = FullPath(temp_), to = FullPath(target_);
    // ReplaceFileW keeps what the old file carried (attributes, owner, access list).
    const bool moved =
        replaces_ ? ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                  : MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    if (!moved)
        return Fail(WriteFault::Failed, "cannot rename " + temp_ + " to " + target_ + ": " + Reason(GetLastError()));
    temp_.clear();
    return true;
}

// Drops whatever is unfinished and may be called repeatedly, as each part is reset once handled.
// The stream is closed first, since Windows would not delete the temporary file while it is open
// unshared. After a successful Commit `temp_` is empty and nothing is deleted.
void OutputFile::Discard()
{
    if (stream_ != nullptr && !standardOutput_)
        std::fclose(stream_);
    stream_ = nullptr;
    if (!temp_.empty())
        DeleteFileW(Wide(temp_).c_str());
    temp_.clear();
    streaming_ = standardOutput_ = false;
}

}  // namespace platform
