// The input reader on Windows: only a file on a disk is read (GetFileType), a
// pipe, the console or another device is refused at once, and never more than
// the limit is read.
#include "platform/InputFile.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/Text.h"
#include "platform/win32/SystemMessage.h"

namespace platform {
namespace {

std::string Reason(DWORD code)
{
    const std::string text = win32::SystemMessage(code);
    return text.empty() ? "system error " + std::to_string(code) : text;
}

}  // namespace

// Fills `text` with the whole input or leaves it empty and puts the cause in `why`; `why` is
// untouched on success, and neither pointer may be null. The size is judged after each block, so
// an input of exactly `limit` bytes passes, while one longer may overshoot by up to one block
// before it is refused: with a limit of 100, a first block of 300 bytes ends the loop and fails.
bool ReadInputFile(const std::string& path, size_t limit, std::string* text, std::string* why)
{
    const std::string name = path == "-" ? "standard input" : path;
    auto fail = [&](const std::string& reason) {
        *why = name + ": " + reason;
        text->clear();
        return false;
    };
    text->clear();
    if (path == "-") {
        // In text mode the C library would turn CR LF into LF and take Ctrl-Z for the end of the
        // input.
        _setmode(_fileno(stdin), _O_BINARY);
        char block[65536];
        size_t n = 0;
        while (text->size() <= limit && (n = std::fread(block, 1, sizeof block, stdin)) > 0)
            text->append(block, n);
        if (std::ferror(stdin))
            return fail("cannot be read");
        if (text->size() > limit)
            return fail("is more than the limit of " + ByteCountText(limit));
        return true;
    }
    const std::u16string wide16 = FromUtf8(path);
    const std::wstring wide(wide16.begin(), wide16.end());
    // Asked before the open, because CreateFileW refuses a folder with a plain "access denied".
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return fail("is a folder, not a regular file; only a file (or - for standard input) is read");
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail("cannot be read: " + Reason(GetLastError()));
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return fail("is not a regular file; only a file (or - for standard input) is read");
    }
    LARGE_INTEGER size{};
    // Spares reading a file already known to be too large. The loop below still counts, as other
    // programs may write to the file meanwhile.
    if (GetFileSizeEx(file, &size) != 0 && static_cast<unsigned long long>(size.QuadPart) > limit) {
        CloseHandle(file);
        return fail("is " + std::to_string(size.QuadPart) + " bytes, more than the limit of " + ByteCountText(limit));
    }
    char block[65536];
    DWORD n = 0;
    bool read = true;
    while (text->size() <= limit && (read = ReadFile(file, block, sizeof block, &n, nullptr) != 0) && n > 0)
        text->append(block, n);
    // Taken before CloseHandle, which may overwrite the last error.
    const DWORD code = read ? 0 : GetLastError();
    CloseHandle(file);
    if (!read)
        return fail("cannot be read: " + Reason(code));
    if (text->size() > limit)
        return fail("is more than the limit of " + ByteCountText(limit));
    return true;
}

}  // namespace platform
