// Replacing a file atomically: a temporary file in the target's folder is written,
// flushed, synced, closed and renamed over the target. Each step is a virtual call so
// that tests can make any one of them fail.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tabor {

class SaveSteps {
public:
    virtual ~SaveSteps() = default;

    // Creates a new temporary file beside `target`; stores its name in *tempPath.
    // Returns null on failure (errno set).
    virtual FILE* Create(const std::string& target, std::string* tempPath) = 0;
    virtual bool Write(FILE* file, std::string_view data) = 0;
    virtual bool Flush(FILE* file) = 0;
    virtual bool Sync(FILE* file) = 0;
    // Releases the stream whatever the result.
    virtual bool Close(FILE* file) = 0;
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    virtual bool Remove(const std::string& path) = 0;
};

#ifdef _WIN32
// The steps on Windows: the temporary file is flushed to the disk
// (FlushFileBuffers) and moved over the target with MoveFileExW
// (MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).
class Win32SaveSteps : public SaveSteps {
public:
    FILE* Create(const std::string& target, std::string* tempPath) override;
    bool Write(FILE* file, std::string_view data) override;
    bool Flush(FILE* file) override;
    bool Sync(FILE* file) override;
    bool Close(FILE* file) override;
    bool Rename(const std::string& from, const std::string& to) override;
    bool Remove(const std::string& path) override;
};
using SystemSaveSteps = Win32SaveSteps;
#else
class PosixSaveSteps;
using SystemSaveSteps = PosixSaveSteps;
#endif

// The steps on the real file system.
class PosixSaveSteps : public SaveSteps {
public:
    FILE* Create(const std::string& target, std::string* tempPath) override;
    bool Write(FILE* file, std::string_view data) override;
    bool Flush(FILE* file) override;
    bool Sync(FILE* file) override;
    bool Close(FILE* file) override;
    bool Rename(const std::string& from, const std::string& to) override;
    bool Remove(const std::string& path) override;
};

// Replaces `target` with `data`. On failure the target is untouched, the temporary
// file is removed and *error says which step failed and why.
bool WriteFileAtomically(const std::string& target, std::string_view data, SaveSteps& steps,
                         std::string* error);

}  // namespace tabor
