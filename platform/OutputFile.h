// The one way the programs write a file: "-" is standard output; a regular file
// is written to a temporary file created exclusively beside it (a fresh name
// each time, so that no one can plant it beforehand), flushed to the disk and
// renamed over the target, keeping the mode and owner of the file it replaces,
// and nothing is left behind when anything fails. A FIFO or a terminal that
// the user named is written to as a stream (as the shell's ">" would); any
// other target that is not a regular file (a folder, a device, a socket) and a
// read-only file are refused, never replaced. A symbolic link is followed: the
// file it leads to is replaced and the link stays.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// Why a write did not happen. Callers give each kind one exit code.
enum class WriteFault {
    None,
    Refused,  // the target cannot be written at all: refused before anything was written
    Failed,   // the system failed while writing, flushing or renaming
};

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // not committed: the temporary file is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens `path` (UTF-8) for writing. False, with Fault() Refused and the reason
    // in Error(), when the target may not be written.
    bool Open(const std::string& path);
    // Whether Open would succeed, leaving nothing open: a stream target is not
    // opened (a FIFO's reader would see its end), a file's folder is tried.
    bool Check(const std::string& path);
    // Where to write, between a successful Open and Commit; null otherwise.
    std::FILE* Stream() const { return stream_; }
    // Writes `bytes` into Stream(); false (Fault() Failed) when the system refuses.
    bool Write(std::string_view bytes);
    // Flushes and puts the file in its place; false with the reason, and then no
    // new file is left (a stream keeps what it was sent).
    bool Commit();
    // Abandons the file: the temporary file is removed, the target stays as it was.
    void Discard();

    // Standard output, a FIFO or a terminal: written as it comes, nothing renamed.
    bool IsStream() const { return streaming_; }
    WriteFault Fault() const { return fault_; }
    // "cannot write PATH: the reason"; empty while nothing failed.
    const std::string& Error() const { return error_; }

private:
    bool Fail(WriteFault fault, const std::string& reason);
    bool Start(const std::string& path);
    bool OpenTarget();
    void CloseStream();

    std::string path_;    // as the caller named it
    std::string target_;  // the file replaced (the end of any symbolic links)
    std::string temp_;    // the temporary file's name; empty while it has none
    std::FILE* stream_ = nullptr;
    bool streaming_ = false;
    bool standardOutput_ = false;
    bool checkOnly_ = false;
    WriteFault fault_ = WriteFault::None;
    std::string error_;
    // The target that existed when it was opened, whose mode and owner the new file takes.
    bool replaces_ = false;
    unsigned mode_ = 0;
    long long owner_ = -1, group_ = -1;
    int descriptor_ = -1;  // an unnamed temporary file (POSIX O_TMPFILE), named on Commit
};

// Writes `bytes` to `path` whole, through OutputFile. False with the reason in
// *why and the kind of fault in *fault (either may be null).
inline bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* why,
                           WriteFault* fault = nullptr)
{
    OutputFile file;
    const bool written = file.Open(path) && file.Write(bytes) && file.Commit();
    if (why != nullptr)
        *why = file.Error();
    if (fault != nullptr)
        *fault = file.Fault();
    return written;
}

}  // namespace platform
