// The output writer against the targets a careless user or another user on the
// machine can hand it: devices, FIFOs, folders, links, read-only and private
// files, and a write that fails half way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <sstream>
#include <string>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>
#endif

#include "platform/OutputFile.h"
#include "tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::OutputFile;
using platform::WriteFault;
using platform::WriteWholeFile;

// Gives each test an empty folder of its own to work in. Path() builds the names in it, Put() and
// Read() prepare and inspect files without the writer under test, and Names() lists what is there
// after a write, so a forgotten temporary file fails the comparison.
class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override { folder_ = qimtest::MakeTemporaryFolder("qim-output"); }
    void TearDown() override
    {
        // Errors are taken in a code rather than thrown, so a failed cleanup does not turn a
        // passing test into a failing one.
        std::error_code ignored;
        // The owner's rights are added back before the removal: a folder without write and search
        // permission could not be emptied by an ordinary user.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder_, ignored);
    }
    std::string Path(const std::string& name) const { return (fs::path(folder_) / name).string(); }
    static std::string Read(const std::string& path)
    {
        // Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an
        // empty string, the same as an empty file. On a FIFO the read goes on until the writer
        // closes its end.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Put(const std::string& path, const std::string& text)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the text is on disk when Put() returns.
        std::ofstream(path, std::ios::binary) << text;
    }
    // The names in the folder, so that a test sees anything left behind.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(folder_))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted before a test compares them with
        // a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string folder_;
};

TEST_F(OutputFileTest, ReplacesAFileWholeAndLeavesNothingBeside)
{
    const std::string file = Path("out.txt");
    // The old text is the longer one on purpose: writing four bytes over it without cutting the
    // file would leave its tail behind, and the comparison would show it.
    Put(file, "an older text that is longer than the new one\n");
    std::string why;
    ASSERT_TRUE(WriteWholeFile(file, "new\n", &why)) << why;
    EXPECT_EQ(Read(file), "new\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"});
}

// A name relative to the current folder, with "/" between its parts (as a
// user types it on either system), replaced twice.
TEST_F(OutputFileTest, ARelativeNameIsReplacedToo)
{
    // The current folder belongs to the whole process. It is put back before the first check, so a
    // failed expectation cannot leave later tests in a folder that TearDown() removes.
    const fs::path before = fs::current_path();
    fs::create_directory(Path("sub"));
    fs::current_path(folder_);
    std::string why;
    const bool first = WriteWholeFile("sub/out.csv", "first\n", &why);
    // The first write finds no target and the second one finds the file just made. The second is
    // skipped when the first fails, so the reason printed is the one for the first failure.
    const bool second = first && WriteWholeFile("sub/out.csv", "second\n", &why);
    fs::current_path(before);
    EXPECT_TRUE(first && second) << why;
    EXPECT_EQ(Read(Path("sub/out.csv")), "second\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"sub"});
}

TEST_F(OutputFileTest, ADiscardedFileLeavesTheTargetAsItWas)
{
    const std::string file = Path("out.txt");
    Put(file, "kept\n");
    {
        // The inner braces matter: the destructor has to run before the folder is looked at, since
        // it is what drops an uncommitted file.
        OutputFile out;
        ASSERT_TRUE(out.Open(file)) << out.Error();
        ASSERT_TRUE(out.Write("half of it"));
    }  // never committed
    EXPECT_EQ(Read(file), "kept\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"});
    {
        OutputFile out;
        ASSERT_TRUE(out.Open(Path("new.txt")));
        ASSERT_TRUE(out.Write("half of it"));
        // Here the file is dropped by an explicit call, and the destructor then runs on an object
        // already discarded. The target did not exist before, so its name must not appear
        // afterwards.
        out.Discard();
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"});
}

TEST_F(OutputFileTest, RefusesWhatCannotBeWrittenWithItsReason)
{
    fs::create_directory(Path("folder"));
    const std::string readOnly = Path("read-only.txt");
    Put(readOnly, "kept\n");
    // This replaces the whole mode with 0444. Root could still open such a file for writing, so
    // the expected refusal has to come from looking at the mode and not from a failed open.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {Path("folder"), "it is a folder, not a regular file; it is not replaced"},
        {readOnly, "it is read-only; it is not replaced"},
        {Path("no/such/folder/x.txt"), "cannot create a file in "},
        {"", "the file name is empty"},
#ifndef _WIN32
        {"/dev/null", "it is a character device, not a regular file; it is not replaced"},
#endif
    };
    for (const Case& c : cases) {
        // A new object for each case, so no fault or message is carried over from the one before.
        OutputFile out;
        EXPECT_FALSE(out.Open(c.path)) << c.path;
        EXPECT_EQ(out.Fault(), WriteFault::Refused) << c.path;
        // rfind with position 0 tests only the start of the text, so this means "begins with". For
        // the empty path the expected start is "cannot write : ".
        EXPECT_EQ(out.Error().rfind("cannot write " + c.path + ": ", 0), 0u) << out.Error();
        EXPECT_NE(out.Error().find(c.reason), std::string::npos) << out.Error();
        EXPECT_EQ(out.Stream(), nullptr);
    }
    EXPECT_EQ(Read(readOnly), "kept\n");
    EXPECT_TRUE(fs::is_directory(Path("folder")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "read-only.txt"}));
}

#ifndef _WIN32

TEST_F(OutputFileTest, ADeviceNodeIsNeverReplaced)
{
    // A device node of its own (the null device's numbers), as root can make one.
    const std::string device = Path("null");
    // The node lies in the test's own folder, where the user who made it could also replace it.
    // That makes the refusal the writer's own decision, and a wrong replacement would not touch
    // the system's /dev/null.
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "mknod needs privileges";
    std::string why;
    WriteFault fault = WriteFault::None;
    EXPECT_FALSE(WriteWholeFile(device, "text", &why, &fault));
    EXPECT_EQ(fault, WriteFault::Refused);
    EXPECT_NE(why.find("character device"), std::string::npos) << why;
    struct stat info {};
    // lstat describes the entry itself, so it would also show a link or a plain file put in the
    // node's place.
    ASSERT_EQ(::lstat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(Names(), std::vector<std::string>{"null"});
}

TEST_F(OutputFileTest, AFifoIsWrittenAsAStream)
{
    const std::string fifo = Path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    OutputFile probe;
    EXPECT_TRUE(probe.Check(fifo)) << probe.Error();  // without a reader: opening it would wait
    std::string received;
    // Opening a FIFO waits until the other end is opened too, so the reader needs its own thread,
    // started before the write. Its read ends when the writer closes the FIFO.
    std::thread reader([&] { received = Read(fifo); });
    std::string why;
    const bool written = WriteWholeFile(fifo, "through the pipe\n", &why);
    // Only after the join may this thread look at received, which the reader fills.
    reader.join();
    EXPECT_TRUE(written) << why;
    EXPECT_EQ(received, "through the pipe\n");
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));  // still the FIFO, not a file in its place
    EXPECT_EQ(Names(), std::vector<std::string>{"pipe"});
}

TEST_F(OutputFileTest, ALinkIsFollowedAndStays)
{
    const std::string real = Path("real.txt");
    Put(real, "old\n");
    // The link's target is relative and is resolved from the folder of the link, not from the
    // current folder of the process. A writer that reads the link itself must join the two.
    ASSERT_EQ(::symlink("real.txt", Path("link.txt").c_str()), 0);
    std::string why;
    ASSERT_TRUE(WriteWholeFile(Path("link.txt"), "new\n", &why)) << why;
    EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
    EXPECT_EQ(Read(real), "new\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.txt", "real.txt"}));
    // A loop of links is refused, not followed forever.
    ASSERT_EQ(::symlink("loop-b", Path("loop-a").c_str()), 0);
    // loop-a leads to loop-b and back again, so following the links never reaches a file.
    ASSERT_EQ(::symlink("loop-a", Path("loop-b").c_str()), 0);
    EXPECT_FALSE(WriteWholeFile(Path("loop-a"), "x", &why));
    EXPECT_NE(why.find("too many levels of symbolic links"), std::string::npos) << why;
}

// Another user plants links under every name a fixed-suffix writer would use;
// the file they point to stays as it was.
TEST_F(OutputFileTest, PlantedLinksBesideTheTargetAreNotFollowed)
{
    const std::string victim = Path("victim");
    Put(victim, "secret\n");
    // Each link stands under the target's name plus a common suffix, for example out.lib.tmp. A
    // writer that opened such a name without care would put its text into the victim file.
    for (const char* suffix : {".partial", ".tmp", "~", ".new"})
        ASSERT_EQ(::symlink(victim.c_str(), (Path("out.lib") + suffix).c_str()), 0);
    std::string why;
    ASSERT_TRUE(WriteWholeFile(Path("out.lib"), "library\n", &why)) << why;
    EXPECT_EQ(Read(victim), "secret\n");
    EXPECT_EQ(Read(Path("out.lib")), "library\n");
    EXPECT_FALSE(fs::is_symlink(Path("out.lib")));
}

TEST_F(OutputFileTest, TheReplacedFileKeepsItsModeAndOwner)
{
    const std::string file = Path("private.txt");
    Put(file, "old\n");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // Only root may give a file away. For other users the file keeps the running user's ids, and
    // the owner checks below then compare those same ids before and after.
    const bool root = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    if (root)
        ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    struct stat before {};
    // The state is taken after chmod and chown, so it is the one the replacement has to reproduce.
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    std::string why;
    ASSERT_TRUE(WriteWholeFile(file, "new\n", &why)) << why;
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file took its place
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits. Under a
    // common umask of 022 a plain new file would get 0644, so 0640 shows that the old mode was
    // carried over.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(Read(file), "new\n");
}

TEST_F(OutputFileTest, ANewFileTakesTheUmask)
{
    // The umask is shared by the whole process, so it is set back right after the write, before an
    // ASSERT can leave the test. The usual 0666 for a new file without the bits of 027 gives 0640.
    const mode_t old = ::umask(027);
    std::string why;
    const bool written = WriteWholeFile(Path("new.txt"), "new\n", &why);
    ::umask(old);
    ASSERT_TRUE(written) << why;
    struct stat info {};
    ASSERT_EQ(::stat(Path("new.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A write the system stops half way (a file size limit, as a full disk would):
// the failure is reported as such and no file is left, the old one stays whole.
TEST_F(OutputFileTest, AWriteThatFailsLeavesNothing)
{
    const std::string file = Path("big.bin");
    Put(file, "old\n");
    // The limit and the ignored signal are set in a child process, so they cannot affect the other
    // tests. The child reports through its exit code alone.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process when a file grows past the limit. Ignored, it
        // lets the write return the error "File too large", which is the path under test.
        std::signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes are allowed and 1048576 are written below, so the failure comes after part of
        // the data has gone out.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string why;
        WriteFault fault = WriteFault::None;
        const bool written = WriteWholeFile(file, std::string(1 << 20, 'x'), &why, &fault);
        // The message must name the target the caller gave, not a temporary file, and go on with
        // the system's own reason.
        const bool reported = why.rfind("cannot write " + file + ": File too large", 0) == 0;
        ::_exit(!written && fault == WriteFault::Failed && reported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent checks the folder after the child has ended. The child leaves by _exit, which
    // skips TearDown(), so the folder is still there.
    EXPECT_EQ(Read(file), "old\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"big.bin"});
}

// A folder the user may not write (run as "nobody": root passes that check).
TEST_F(OutputFileTest, AFolderThatMayNotBeWrittenIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    // With 0755 other users may enter and list the folder but create nothing in it, so the refusal
    // comes from creating the file and not from reaching the path.
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // change it. Exit code 2 tells a failed switch of user from a wrong result, which is 1.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        OutputFile out;
        const bool refused = !out.Open(Path("x.txt")) && out.Fault() == WriteFault::Refused &&
                             out.Error().find("Permission denied") != std::string::npos;
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(Names().empty());
}

#endif  // !_WIN32

}  // namespace
