// The output writer on POSIX: the temporary file is unnamed (O_TMPFILE) where
// the file system allows, so that even a killed program leaves nothing, and is
// given a fresh random name beside the target (O_EXCL, never following a link)
// only to be renamed over it.
#include "platform/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/FileKind.h"
#include "platform/FilePath.h"

namespace platform {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit
// Limits the tries at a free name in both OpenTarget and Commit; only a name already taken
// (EEXIST) leads to another try.
constexpr int kNameAttempts = 100;
// An array, not a pointer, so that sizeof counts it: 63 with the closing zero, hence the - 1 that
// keeps the index within the 62 letters and digits.
constexpr const char kNameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string Reason(int code)
{
    return code != 0 ? std::strerror(code) : "the system gave no reason";
}

// "." + the target's name + "." + six random letters or digits, beside it.
std::string RandomNameBeside(const std::string& target)
{
    // Seeded once per thread, so threads share no generator state. A clash of names is harmless:
    // the exclusive open or linkat then fails with EEXIST and the caller draws again.
    thread_local std::mt19937_64 random(std::random_device{}() ^ static_cast<uint64_t>(::getpid()));
    const std::string folder = FolderOf(target);
    std::string name = (folder == "/" ? "" : folder) + "/." + BaseNameOf(target) + ".";
    for (int k = 0; k < 6; ++k)
        name += kNameLetters[random() % (sizeof kNameLetters - 1)];
    return name;
}

// The end of the chain of symbolic links that starts at `path`; empty when the
// chain is longer than the kernel would follow (a loop).
std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    // After 40 links the last round (depth 40) can still find the end; one more link uses up the
    // loop. A name that lstat cannot find also counts as an end, so a link to a missing file
    // yields the name to create.
    for (int depth = 0; depth <= kMaxLinks; ++depth) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        // One byte more than the reported length, so that a full buffer reveals a text that may be
        // cut. Some file systems report 0; 255 is assumed then.
        std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size())
            return current;
        link.resize(static_cast<size_t>(n));
        // A relative link counts from the folder of the link, not from the working folder: "c"
        // read from /a/b leads to /a/c.
        current = link.front() == '/' ? link : JoinPath(FolderOf(current), link);
    }
    return {};
}

// Terminals: the virtual consoles and serial lines (4), /dev/tty and the
// console (5), pseudo-terminals (136 to 143). Opening any other character
// device may do something (a watchdog starts), so it is not even opened.
bool IsTerminalDevice(const struct stat& info)
{
    if (!S_ISCHR(info.st_mode))
        return false;
    const unsigned kind = major(info.st_rdev);
    return kind == 4 || kind == 5 || (kind >= 136 && kind <= 143);
}

// Makes the rename durable; the new file is in place already, so a failure here
// changes nothing that could be undone.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

// Callers build the reason from errno before Discard runs, whose own calls may change it. Discard
// leaves fault_ and error_ alone, so both can still be read afterwards.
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

// Takes the same path as Open: for a regular file a temporary one is really created, given the
// owner and mode, and then discarded.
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
        stream_ = stdout;
        streaming_ = standardOutput_ = true;
        return true;
    }
    if (path.empty())
        return Fail(WriteFault::Refused, "the file name is empty");
    target_ = FollowLinks(path);
    if (target_.empty())
        return Fail(WriteFault::Refused, "too many levels of symbolic links");
    return OpenTarget();
}

bool OutputFile::OpenTarget()
{
    struct stat existing {};
    replaces_ = ::stat(target_.c_str(), &existing) == 0;
    // Only ENOENT means a new file; after any other failure of stat it is unknown what a rename
    // would replace.
    if (!replaces_ && errno != ENOENT)
        return Fail(WriteFault::Refused, Reason(errno));
    if (replaces_ && (S_ISFIFO(existing.st_mode) || IsTerminalDevice(existing))) {
        // Opening a FIFO for writing would also wait until somebody reads it.
        if (checkOnly_)
            return true;
        // O_NOCTTY keeps a terminal from becoming the controlling terminal of this process.
        const int fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return Fail(WriteFault::Refused, Reason(errno));
        stream_ = ::fdopen(fd, "wb");
        if (stream_ == nullptr) {
            const int code = errno;
            ::close(fd);
            return Fail(WriteFault::Refused, Reason(code));
        }
        streaming_ = true;
        return true;
    }
    if (replaces_) {
        if (!S_ISREG(existing.st_mode))
            return Fail(WriteFault::Refused, std::string("it is ") + FileKindOf(existing.st_mode) +
                                                 ", not a regular file; it is not replaced");
        // Root passes the access test below whatever the mode says, so a file without any write
        // bit is caught here.
        if ((existing.st_mode & 0222) == 0)
            return Fail(WriteFault::Refused, "it is read-only; it is not replaced");
        // A rename needs rights on the folder only, so the right to write the file itself has to
        // be asked for. AT_EACCESS asks for the effective user, the one the opens run as.
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
            return Fail(WriteFault::Refused, Reason(errno) + "; it is not replaced");
        mode_ = existing.st_mode & 07777;
        owner_ = existing.st_uid;
        group_ = existing.st_gid;
    }

    // A private file while it may still take the replaced file's mode; a new one
    // gets the permissions of the umask, as any file the user creates.
    const mode_t createMode = replaces_ ? 0600 : 0666;
    const std::string folder = FolderOf(target_);
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
#endif
    // Runs only when no unnamed file could be had. An error other than EEXIST would meet the next
    // name as well, so it ends the loop and is the one reported.
    for (int attempt = 0; fd < 0 && attempt < kNameAttempts; ++attempt) {
        const std::string name = RandomNameBeside(target_);
        fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, createMode);
        if (fd >= 0)
            temp_ = name;
        else if (errno != EEXIST)
            break;
    }
    if (fd < 0)
        return Fail(WriteFault::Refused, "cannot create a file in " + folder + ": " + Reason(errno));
    // A value of 0 or more tells Commit that the file still needs a name. The descriptor itself
    // belongs to stream_ from here on and is closed with it.
    descriptor_ = temp_.empty() ? fd : -1;
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
        const int code = errno;
        ::close(fd);
        descriptor_ = -1;
        return Fail(WriteFault::Refused, Reason(code));
    }
    if (replaces_) {
        struct stat mine {};
        // The owner comes before the mode, because changing the owner can clear the set-user-ID
        // and set-group-ID bits that fchmod then restores.
        if (::fstat(fd, &mine) == 0 && (mine.st_uid != owner_ || mine.st_gid != group_) &&
            ::fchown(fd, static_cast<uid_t>(owner_), static_cast<gid_t>(group_)) != 0)
            return Fail(WriteFault::Refused, "its owner (user " + std::to_string(owner_) + ", group " +
                                                 std::to_string(group_) + ") cannot be kept: " + Reason(errno) +
                                                 "; it is not replaced");
        if (::fchmod(fd, static_cast<mode_t>(mode_)) != 0)
            return Fail(WriteFault::Refused, "its permissions cannot be kept: " + Reason(errno));
    }
    return true;
}

bool OutputFile::Write(std::string_view bytes)
{
    if (stream_ == nullptr)
        return false;
    // Cleared so that a failure which sets no errno is not explained by an older one.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size())
        return Fail(WriteFault::Failed, Reason(errno));
    return true;
}

bool OutputFile::Commit()
{
    if (stream_ == nullptr) {
        // After an earlier failure the stream is null too; its fault and reason are kept, not
        // overwritten.
        if (fault_ == WriteFault::None)
            fault_ = WriteFault::Failed, error_ = "cannot write " + path_ + ": it was not opened";
        return false;
    }
    errno = 0;
    // The ferror test also catches a failed write made directly through Stream() whose result the
    // caller ignored.
    const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    if (!flushed)
        return Fail(WriteFault::Failed, Reason(errno));
    if (standardOutput_) {
        stream_ = nullptr;
        return true;
    }
    if (streaming_) {
        const bool closed = std::fclose(stream_) == 0;
        const int code = errno;
        // Nulled before Fail, whose Discard would otherwise close the same stream twice.
        stream_ = nullptr;
        return closed || Fail(WriteFault::Failed, Reason(code));
    }
    const int fd = ::fileno(stream_);
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (::fsync(fd) != 0)
        return Fail(WriteFault::Failed, "cannot flush it to the disk: " + Reason(errno));
    if (descriptor_ >= 0) {
        // The link in /proc leads to the open file, and AT_SYMLINK_FOLLOW makes linkat name that
        // file, not the link. This works only while the descriptor is open, so it precedes fclose.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (int attempt = 0; temp_.empty() && attempt < kNameAttempts; ++attempt) {
            const std::string name = RandomNameBeside(target_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                temp_ = name;
            else if (errno != EEXIST)
                break;
        }
        if (temp_.empty())
            return Fail(WriteFault::Failed, "cannot name the new file in " + FolderOf(target_) + ": " + Reason(errno));
        descriptor_ = -1;
    }
    const bool closed = std::fclose(stream_) == 0;
    const int code = errno;
    stream_ = nullptr;
    if (!closed)
        return Fail(WriteFault::Failed, Reason(code));
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
        return Fail(WriteFault::Failed, "cannot rename " + temp_ + " to " + target_ + ": " + Reason(errno));
    // The temporary name is gone after the rename; cleared, it gives a later Discard nothing to
    // unlink.
    temp_.clear();
    SyncFolder(FolderOf(target_));
    return true;
}

void OutputFile::Discard()
{
    // Standard output belongs to the whole program and stays open. For an unnamed file, closing is
    // already the removal.
    if (stream_ != nullptr && !standardOutput_)
        std::fclose(stream_);
    stream_ = nullptr;
    descriptor_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    streaming_ = standardOutput_ = false;
}

}  // namespace platform
