// The input reader on POSIX: the file is opened without blocking (a FIFO with
// no writer would otherwise hold the open), checked to be a regular file on
// the open descriptor itself, and read up to one byte past the limit.
#include "platform/InputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileKind.h"

namespace platform {
namespace {

// Reads `fd` until its end or one byte past `limit`.
bool ReadUpTo(int fd, size_t limit, std::string* text, int* code)
{
    text->clear();
    char block[65536];
    while (text->size() <= limit) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *code = errno;
            return false;
        }
        text->append(block, static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

bool ReadInputFile(const std::string& path, size_t limit, std::string* text, std::string* why)
{
    const std::string name = path == "-" ? "standard input" : path;
    auto fail = [&](const std::string& reason) {
        *why = name + ": " + reason;
        text->clear();
        return false;
    };
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(std::string("cannot be read: ") + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int code = errno;
        if (!standardInput)
            ::close(fd);
        return fail(std::string("cannot be read: ") + std::strerror(code));
    }
    if (!standardInput) {
        if (!S_ISREG(info.st_mode)) {
            ::close(fd);
            return fail(std::string("is ") + FileKindOf(info.st_mode) + ", not a regular file; only a file (or - for "
                                                                     "standard input) is read");
        }
        if (static_cast<unsigned long long>(info.st_size) > limit) {
            ::close(fd);
            return fail("is " + std::to_string(info.st_size) + " bytes, more than the limit of " + ByteCountText(limit));
        }
        // Reads wait for the disk as usual.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    int code = 0;
    const bool read = ReadUpTo(fd, limit, text, &code);
    if (!standardInput)
        ::close(fd);
    if (!read)
        return fail(std::string("cannot be read: ") + std::strerror(code));
    if (text->size() > limit)
        return fail("is more than the limit of " + ByteCountText(limit));
    return true;
}

}  // namespace platform
