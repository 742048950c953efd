// A save syncs the folder after the rename, so that the new name is on the
// disk when the save returns: the file system calls the save makes, seen
// through this program's own fsync, which every fsync of the process reaches.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "family/tabor/SaveSteps.h"
#include "tests/tabor/TaborTestSupport.h"

namespace {

struct Synced {
    dev_t device;
    ino_t inode;
    bool folder;
};

std::mutex guard;
std::atomic<bool> recording{false};
std::vector<Synced> synced;

// The target's own file and its folder, as the file system knows them.
Synced Identity(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return {info.st_dev, info.st_ino, S_ISDIR(info.st_mode)};
}

// The steps of a real save, noting when the rename is done.
class Steps : public tabor::SystemSaveSteps {
public:
    bool Rename(const std::string& from, const std::string& to) override
    {
        const bool renamed = tabor::SystemSaveSteps::Rename(from, to);
        const std::lock_guard<std::mutex> lock(guard);
        syncsBeforeRename = synced.size();
        return renamed;
    }
    size_t syncsBeforeRename = 0;
};

}  // namespace

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const Fsync system = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    if (recording.load()) {
        struct stat info {};
        if (::fstat(fd, &info) == 0) {
            const std::lock_guard<std::mutex> lock(guard);
            synced.push_back({info.st_dev, info.st_ino, S_ISDIR(info.st_mode)});
        }
    }
    return system != nullptr ? system(fd) : 0;
}

namespace {

TEST(FolderSync, TheFolderIsSyncedAfterTheRename)
{
    tabortest::ScratchFolder folder;
    const std::string target = folder.File("DBTrans.xml");
    tabortest::WriteFile(target, "<database version=\"1\">\n</database>\n");
    Steps steps;
    std::string error;
    synced.clear();
    recording = true;
    const bool saved = tabor::WriteFileAtomically(target, "<database version=\"1\">\n</database>\n", steps, &error);
    recording = false;
    ASSERT_TRUE(saved) << error;
    const Synced file = Identity(target), dir = Identity(folder.path());
    bool fileBefore = false, folderAfter = false;
    for (size_t k = 0; k < synced.size(); ++k) {
        const bool isFile = synced[k].device == file.device && synced[k].inode == file.inode;
        const bool isFolder = synced[k].device == dir.device && synced[k].inode == dir.inode;
        fileBefore = fileBefore || (isFile && k < steps.syncsBeforeRename);
        folderAfter = folderAfter || (isFolder && k >= steps.syncsBeforeRename);
    }
    EXPECT_TRUE(fileBefore) << "the new file's content is synced before it takes the name";
    EXPECT_TRUE(folderAfter) << "the folder is synced after the rename";
}

}  // namespace
