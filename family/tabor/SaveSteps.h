// Replacing a file atomically: the new content goes into a file of its own in the
// target's folder (unnamed where the file system allows), which is written, flushed,
// synced, given a name, closed and renamed over the target. Each step is a virtual
// call so that tests can make any one of them fail, or end the process there.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tabor {

class LoadedFile;

class SaveSteps {
public:
    virtual ~SaveSteps() = default;

    // Creates the new file in the folder of `target`: unnamed when the file system
    // allows it (*tempPath empty), so that a process killed before Link leaves nothing;
    // else under a temporary name, stored in *tempPath. Returns null on failure (errno set).
    virtual FILE* Create(const std::string& target, std::string* tempPath) = 0;
    virtual bool Write(FILE* file, std::string_view data) = 0;
    virtual bool Flush(FILE* file) = 0;
    virtual bool Sync(FILE* file) = 0;
    // Gives an unnamed file a temporary name beside `target`, stored in *tempPath; a
    // named one keeps its name.
    virtual bool Link(FILE* file, const std::string& target, std::string* tempPath) = 0;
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
    bool Link(FILE* file, const std::string& target, std::string* tempPath) override;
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
    bool Link(FILE* file, const std::string& target, std::string* tempPath) override;
    bool Close(FILE* file) override;
    bool Rename(const std::string& from, const std::string& to) override;
    bool Remove(const std::string& path) override;
};

// Replaces `target` with `data`. A symbolic link is followed and the file it leads to
// is replaced; that file keeps its owner, group and permissions, and a file the caller
// may not write, or that is not a regular file, is not replaced. The save holds the
// folder's lock (FolderLock) throughout and first removes the temporary files that
// killed saves of the same target left. With `origin`, a target that `origin` names
// must still be the file that was loaded, unchanged; after the save `origin` stands
// for the new file. On failure the target is untouched, no temporary file is left and
// *error says which step failed and why.
bool WriteFileAtomically(const std::string& target, std::string_view data, SaveSteps& steps, std::string* error,
                         LoadedFile* origin = nullptr);

}  // namespace tabor
