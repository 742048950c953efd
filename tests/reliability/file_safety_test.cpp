// The database file among other processes and odd files: two processes editing the
// same file lose nothing, saves killed at random leave no file behind, a save keeps
// the file's owner, permissions and links, and files that are no database (a FIFO, a
// huge file of zeros) are refused at once. Processes are real (fork); permission
// cases run as an ordinary user: "nobody" when the tests run as root, since root
// may write anything.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "family/tabor/Database.h"
#include "family/tabor/SaveSteps.h"
#include "family/tabor/TaborApi.h"
#include "platform/Text.h"
#include "tests/reliability/PluginHost.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"

using namespace reltest;
using qimtest::BecomeUnprivileged;
using qimtest::GiveToUnprivileged;
using qimtest::RunsAsRoot;
using qimtest::ChildResult;
using qimtest::InChild;
using qimtest::kNobody;

namespace {

std::string LastError()
{
    char16_t text[2048];
    tabor::ErrorDB(text, 2048);
    return platform::ToUtf8(text);
}

// Bytes this process has read through read() and its kin so far.
long long BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// LoadDB of the host's file in a child of its own, with the bytes the load read.
struct CountedLoad {
    ChildResult child;     // its text: "records bytes error", or why nothing was counted
    int32_t records = -1;  // -1 when the child sent no count
    long long bytesRead = -1;
    std::string error;     // ErrorDB after the load
};

CountedLoad LoadCountingReads(const PluginHost& host, unsigned secondsAllowed = 0)
{
    CountedLoad load;
    load.child = InChild(
        [&] {
            const long long before = BytesRead();
            if (before < 0)
                return std::string("no /proc/self/io to count the bytes read");
            const int32_t records = tabor::LoadDB(platform::FromUtf8(host.DatabaseFile()).c_str(), nullptr);
            const long long read = BytesRead() - before;
            return std::to_string(records) + " " + std::to_string(read) + " " + LastError();
        },
        secondsAllowed);
    // Read into locals: a failed extraction leaves 0, which would pass for "no records".
    std::istringstream reply(load.child.text);
    int32_t records = -1;
    long long bytesRead = -1;
    if (reply >> records >> bytesRead) {
        load.records = records;
        load.bytesRead = bytesRead;
        reply.get();  // the blank before the error
        std::getline(reply, load.error, '\0');
    }
    return load;
}

struct stat StatOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info;
}

// As the unprivileged user (nobody when run as root), in a child: load `file`, rename record 1 "NEW" and save.
// Returns "saved", or "refused: " and the reason.
ChildResult RenameAsUnprivileged(const std::u16string& file)
{
    return InChild([&] {
        if (!BecomeUnprivileged())
            return std::string("cannot become nobody");
        if (tabor::LoadDB(file.c_str(), nullptr) != 1)
            return "not loaded: " + LastError();
        tabor::WritePCharDB(1, 1, u"NEW");
        const bool saved = tabor::SaveDB(file.c_str());
        return (saved ? "saved" : "refused: ") + LastError();
    });
}

// Two processes, each editing its own record of the same file `rounds` times:
// load, set one more field of its record, save. A save refused because the other
// saved since the load is done again from a fresh load, as a user would.
std::string EditRounds(const std::u16string& file, int32_t record, int rounds)
{
    int refused = 0;
    for (int k = 0; k < rounds; ++k) {
        while (true) {
            int32_t fields = 0;
            if (tabor::LoadDB(file.c_str(), &fields) != 2)
                return "load failed: " + LastError();
            std::vector<double> numbers(static_cast<size_t>(fields));
            tabor::ReadNumDB(record, numbers.data(), fields - 1);
            numbers[static_cast<size_t>(k)] = 1.0;
            tabor::WriteNumDB(record, numbers.data(), fields - 1);
            // The time a user takes over an edit: the other process's rounds overlap.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            const bool saved = tabor::SaveDB(file.c_str());
            const std::string why = saved ? "" : LastError();
            tabor::CloseDB();
            if (saved)
                break;
            if (why.find("since it was loaded") == std::string::npos)
                return "save failed: " + why;
            ++refused;
        }
    }
    return "refused " + std::to_string(refused);
}

}  // namespace

TEST(FileSafety, TwoProcessesEditingOneFileLoseNoEdit)
{
    constexpr int kRounds = 200;
    PluginHost host;
    tabor::Database start;
    start.records.push_back(Stored("P1", std::vector<double>(kRounds, 0.0)));
    start.records.push_back(Stored("P2", std::vector<double>(kRounds, 0.0)));
    host.WriteDatabase(start);
    const std::u16string file = platform::FromUtf8(host.DatabaseFile());

    const std::vector<ChildResult> results = qimtest::InChildrenTogether(
        {[&] { return EditRounds(file, 1, kRounds); }, [&] { return EditRounds(file, 2, kRounds); }}, 120);
    int refused = 0;
    for (const ChildResult& result : results) {
        ASSERT_TRUE(result.exited) << "ended by signal " << result.status;
        ASSERT_EQ(result.text.rfind("refused ", 0), 0u) << result.text;
        refused += std::stoi(result.text.substr(8));
    }
    // Every edit of both processes is in the file.
    tabor::Database final;
    std::string error;
    ASSERT_TRUE(tabor::LoadDatabase(host.DatabaseFile(), &final, &error)) << error;
    ASSERT_EQ(final.records.size(), 2u);
    for (const tabor::Record& record : final.records)
        EXPECT_EQ(std::count(record.numbers.begin(), record.numbers.end(), 1.0), kRounds)
            << platform::ToUtf8(record.name) << " lost edits";
    EXPECT_EQ(host.FolderEntries(), std::vector<std::string>{"DBTrans.xml"});
    // A soak test: it shows something only when the two processes' edits overlapped.
    EXPECT_GT(refused, 0) << "the two processes never saved between each other's load and save";
    std::printf("2 processes x %d edits: %d saves refused and done again\n", kRounds, refused);
}

// Another process holding the folder's lock, as a save of this library does from
// its check to its rename, until told to let go.
class LockHolder {
public:
    explicit LockHolder(const std::string& folder)
    {
        if (::pipe(held_) != 0 || ::pipe(release_) != 0)
            return;
        pid_ = qimtest::StartChild([&] {
            ::close(held_[0]);
            ::close(release_[1]);  // so that the parent's end, if it goes, ends the wait
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
            const char answer = locked ? 'L' : 'x';
            if (::write(held_[1], &answer, 1) != 1 || !locked)
                return false;
            char go = 0;
            return ::read(release_[0], &go, 1) >= 0;  // the lock goes with the process
        });
        char answer = 0;
        locked_ = pid_ > 0 && ::read(held_[0], &answer, 1) == 1 && answer == 'L';
    }
    ~LockHolder() { Release(); }
    bool Locked() const { return locked_; }
    void Release()
    {
        if (pid_ <= 0)
            return;
        ::write(release_[1], "g", 1);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        for (int fd : {held_[0], held_[1], release_[0], release_[1]})
            ::close(fd);
    }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
    int held_[2] = {-1, -1}, release_[2] = {-1, -1};
};

// Loads the file, renames record 1 `name` and saves it; "" or the reason.
std::string RenameAndSave(const std::u16string& file, const char16_t* name)
{
    if (tabor::LoadDB(file.c_str(), nullptr) < 1)
        return "not loaded: " + LastError();
    tabor::WritePCharDB(1, 1, name);
    const bool saved = tabor::SaveDB(file.c_str());
    const std::string why = saved ? "" : LastError();
    tabor::CloseDB();
    return saved ? "" : why.empty() ? "refused without a reason" : why;
}

TEST(FolderLock, ASaveWhileAnotherProcessHoldsTheLockIsRefusedWithItsReason)
{
    PluginHost host;
    tabor::Database start;
    start.records.push_back(Stored("OLD"));
    host.WriteDatabase(start);
    const std::string before = host.ReadBytes();
    LockHolder holder(host.folder());
    ASSERT_TRUE(holder.Locked());
    // The save waits a few seconds for the other save to end, then gives up.
    const std::string why = RenameAndSave(platform::FromUtf8(host.DatabaseFile()), u"NEW");
    EXPECT_NE(why.find("cannot lock the folder \"" + host.folder() + "\": another save there has not finished"),
              std::string::npos)
        << why;
    EXPECT_EQ(host.ReadBytes(), before);
    EXPECT_EQ(host.FolderEntries(), std::vector<std::string>{"DBTrans.xml"});
}

TEST(FolderLock, ASaveWaitsForTheLockAndGoesOnWhenItIsReleased)
{
    PluginHost host;
    tabor::Database start;
    start.records.push_back(Stored("OLD"));
    host.WriteDatabase(start);
    const std::string before = host.ReadBytes();
    LockHolder holder(host.folder());
    ASSERT_TRUE(holder.Locked());
    std::string why = "not run";
    std::thread save([&] { why = RenameAndSave(platform::FromUtf8(host.DatabaseFile()), u"NEW"); });
    // However long the lock is held (well within the save's patience), the file
    // stays as it was and no temporary file appears beside it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(host.ReadBytes(), before);
    EXPECT_EQ(host.FolderEntries(), std::vector<std::string>{"DBTrans.xml"});
    holder.Release();
    save.join();
    EXPECT_EQ(why, "");
    tabor::Database after;
    std::string error;
    ASSERT_TRUE(tabor::LoadDatabase(host.DatabaseFile(), &after, &error)) << error;
    ASSERT_EQ(after.records.size(), 1u);
    EXPECT_EQ(after.records[0].name, u"NEW");
}

TEST(FileSafety, SavesKilledAtRandomLeaveNoFileBehind)
{
    constexpr int kKills = 300;
    constexpr size_t kRecords = 10000;
    PluginHost host;
    // Two versions of a large database; the file must always be one or the other.
    tabor::Database first, second;
    for (size_t r = 1; r <= kRecords; ++r) {
        first.records.push_back(Stored("A" + std::to_string(r)));
        second.records.push_back(Stored("B" + std::to_string(r)));
    }
    host.WriteDatabase(first);
    const size_t fileBytes = host.ReadBytes().size();
    const std::string path = host.DatabaseFile();

    std::mt19937 random(2026);
    int namedLeftovers = 0;  // temporaries seen right after a kill, before the next save
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t saver = qimtest::StartChild([&] {
            tabor::PosixSaveSteps steps;
            std::string error;
            for (int k = 0;; ++k)
                tabor::SaveDatabase(path, k % 2 == 0 ? second : first, steps, &error);
            return true;
        });
        ASSERT_GT(saver, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
        ::kill(saver, SIGKILL);
        int status = 0;
        ::waitpid(saver, &status, 0);
        for (const std::string& name : host.FolderEntries())
            if (name != "DBTrans.xml")
                ++namedLeftovers;
        if (kill % 30 == 0) {
            tabor::Database loaded;
            std::string error;
            ASSERT_TRUE(tabor::LoadDatabase(path, &loaded, &error)) << "after kill " << kill << ": " << error;
            ASSERT_EQ(loaded.records.size(), kRecords);
        }
    }
    // The next save clears whatever the killed ones left.
    tabor::PosixSaveSteps steps;
    std::string error;
    ASSERT_TRUE(tabor::SaveDatabase(path, first, steps, &error)) << error;
    EXPECT_EQ(host.FolderEntries(), std::vector<std::string>{"DBTrans.xml"});
    std::printf("%d kills during saves of a %.1f MB database: %d temporary names seen between kills, "
                "none after the next save\n",
                kKills, static_cast<double>(fileBytes) / 1e6, namedLeftovers);
}

TEST(FileSafety, AReadOnlyFileIsNotReplaced)
{
    PluginHost host;
    host.WriteDatabase({{Stored("OLD")}});
    const std::string oldBytes = host.ReadBytes();
    // A folder the user may write, a file of the user's own that is read-only.
    ASSERT_TRUE(GiveToUnprivileged(host.folder()));
    ASSERT_TRUE(GiveToUnprivileged(host.DatabaseFile()));
    ASSERT_EQ(chmod(host.DatabaseFile().c_str(), 0444), 0);
    const std::u16string file = platform::FromUtf8(host.DatabaseFile());
    const ChildResult child = RenameAsUnprivileged(file);
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.text.rfind("refused: SaveDB: ", 0), 0u) << child.text;
    EXPECT_NE(child.text.find("may not be written (Permission denied); it is not replaced"), std::string::npos)
        << child.text;
    EXPECT_EQ(host.ReadBytes(), oldBytes);
    EXPECT_EQ(StatOf(host.DatabaseFile()).st_mode & 07777, 0444u);
    EXPECT_EQ(host.FolderEntries(), std::vector<std::string>{"DBTrans.xml"});
}

TEST(FileSafety, ASaveThatCannotKeepTheOwnerIsRefused)
{
    // Root's file, writable by all, in a folder all may write: another user's save
    // would make the file theirs.
    if (!RunsAsRoot())
        GTEST_SKIP() << "a file of another user than the one who saves needs root to be made";
    PluginHost host;
    host.WriteDatabase({{Stored("OLD")}});
    const std::string oldBytes = host.ReadBytes();
    ASSERT_EQ(chmod(host.folder().c_str(), 0777), 0);
    ASSERT_EQ(chmod(host.DatabaseFile().c_str(), 0666), 0);
    const std::u16string file = platform::FromUtf8(host.DatabaseFile());
    const ChildResult child = RenameAsUnprivileged(file);
    ASSERT_TRUE(child.exited);
    EXPECT_NE(child.text.find("refused: SaveDB: cannot keep the owner (user 0, group 0)"), std::string::npos)
        << child.text;
    EXPECT_EQ(host.ReadBytes(), oldBytes);
    EXPECT_EQ(StatOf(host.DatabaseFile()).st_uid, 0u);
    EXPECT_EQ(host.FolderEntries(), std::vector<std::string>{"DBTrans.xml"});
}

TEST(FileSafety, ASaveKeepsOwnerPermissionsAndLinks)
{
    if (!RunsAsRoot())
        GTEST_SKIP() << "giving a file to another user needs root";
    PluginHost host;
    const std::string folder = host.folder();
    std::filesystem::create_directory(folder + "/real");
    const std::string real = folder + "/real/DBTrans.xml";
    host.WriteDatabase({{Stored("OLD")}});
    std::filesystem::rename(host.DatabaseFile(), real);
    ASSERT_EQ(chown(real.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    // DBTrans.xml -> link.xml -> real/DBTrans.xml, both links relative.
    std::filesystem::create_symlink("real/DBTrans.xml", folder + "/link.xml");
    std::filesystem::create_symlink("link.xml", host.DatabaseFile());
    std::filesystem::create_hard_link(real, folder + "/hard.xml");
    const std::string before = tabor::SerializeDatabase({{Stored("OLD")}});

    const std::u16string file = platform::FromUtf8(host.DatabaseFile());
    ASSERT_EQ(tabor::LoadDB(file.c_str(), nullptr), 1) << LastError();
    ASSERT_TRUE(tabor::WritePCharDB(1, 1, u"NEW"));
    ASSERT_TRUE(tabor::SaveDB(file.c_str())) << LastError();
    ASSERT_TRUE(tabor::SaveDB(file.c_str())) << "a second save of the same load: " << LastError();
    tabor::CloseDB();

    EXPECT_TRUE(std::filesystem::is_symlink(host.DatabaseFile()));
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/link.xml"));
    const struct stat info = StatOf(real);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_NE(host.ReadBytes().find("<name>NEW</name>"), std::string::npos);
    // Another hard link keeps the content it had: the save wrote a new file.
    EXPECT_EQ(qimtest::ReadFile(folder + "/hard.xml"), before);

    // A link to a file that does not exist yet: the file is made where it leads.
    std::filesystem::remove(host.DatabaseFile());
    std::filesystem::create_symlink("real/new.xml", host.DatabaseFile());
    ASSERT_EQ(tabor::LoadDB(platform::FromUtf8(real).c_str(), nullptr), 1);
    ASSERT_TRUE(tabor::SaveDB(file.c_str())) << LastError();
    tabor::CloseDB();
    EXPECT_TRUE(std::filesystem::is_symlink(host.DatabaseFile()));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/real/new.xml"));
    EXPECT_EQ(StatOf(folder + "/real/new.xml").st_mode & 07777, 0644u);
}

TEST(FileSafety, AFileChangedSinceTheLoadIsNotOverwritten)
{
    PluginHost host;
    host.WriteDatabase({{Stored("OLD")}});
    const std::string path = host.DatabaseFile();
    const std::u16string file = platform::FromUtf8(path);
    const std::string theirs = tabor::SerializeDatabase({{Stored("THEIRS")}});
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* fragment;
    };
    const Case cases[] = {
        {"replaced", [&] {
             std::ofstream(path + ".new") << theirs;
             std::filesystem::rename(path + ".new", path);
         },
         "was replaced since it was loaded"},
        {"written in place", [&] { std::ofstream(path, std::ios::app) << "<!-- -->\n"; }, "was changed since it was loaded"},
        {"removed", [&] { std::filesystem::remove(path); }, "was removed since it was loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.WriteDatabase({{Stored("OLD")}});
        ASSERT_EQ(tabor::LoadDB(file.c_str(), nullptr), 1) << LastError();
        ASSERT_TRUE(tabor::WritePCharDB(1, 1, u"MINE"));
        c.change();
        const bool existed = std::filesystem::exists(path);
        const std::string bytes = existed ? host.ReadBytes() : "";
        EXPECT_FALSE(tabor::SaveDB(file.c_str()));
        EXPECT_NE(LastError().find(c.fragment), std::string::npos) << LastError();
        EXPECT_NE(LastError().find("nothing is written"), std::string::npos) << LastError();
        EXPECT_EQ(std::filesystem::exists(path), existed);
        if (existed) {
            EXPECT_EQ(host.ReadBytes(), bytes);
        }
        // Saved under another name it is the user's to choose.
        EXPECT_TRUE(tabor::SaveDB(platform::FromUtf8(host.folder() + "/copy.xml").c_str())) << LastError();
        tabor::CloseDB();
        std::filesystem::remove(host.folder() + "/copy.xml");
    }
}

TEST(FileSafety, AFifoIsRefusedWithoutWaitingForAWriter)
{
    PluginHost host;
    ASSERT_EQ(mkfifo(host.DatabaseFile().c_str(), 0644), 0);
    // A load that blocked would hold both locks for ever; the child is ended after 20 s.
    const ChildResult child = InChild(
        [&] {
            std::string out = Utf8(host.List());
            for (const std::string& line : host.TakeLines())
                out += "\n" + line;
            const std::u16string file = platform::FromUtf8(host.DatabaseFile());
            const int32_t records = tabor::LoadDB(file.c_str(), nullptr);
            out += "\nload " + std::to_string(records) + ": " + LastError();
            tabor::Database database{{Stored("X")}};
            tabor::PosixSaveSteps steps;
            std::string error;
            const bool saved = tabor::SaveDatabase(host.DatabaseFile(), database, steps, &error);
            out += std::string("\nsave ") + (saved ? "done" : "refused: ") + error;
            return out;
        },
        20);
    ASSERT_TRUE(child.exited) << "the child hung and was ended by signal " << child.status;
    EXPECT_EQ(child.text.substr(0, child.text.find('\n')), "PTransistor;") << child.text;
    EXPECT_NE(child.text.find("DBTrans.xml\" is not a regular file"), std::string::npos) << child.text;
    EXPECT_NE(child.text.find("\nload 0: LoadDB: \"" + host.DatabaseFile() + "\" is not a regular file"),
              std::string::npos)
        << child.text;
    EXPECT_NE(child.text.find("\nsave refused: \"" + host.DatabaseFile() + "\" is not a regular file"),
              std::string::npos)
        << child.text;
    struct stat info {};
    ASSERT_EQ(lstat(host.DatabaseFile().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(FileSafety, AHugeFileThatIsNoDatabaseIsRefusedUnread)
{
    PluginHost host;
    struct Case {
        const char* what;
        off_t size;
        const char* fragment;
    };
    const Case cases[] = {
        {"2 GiB of NUL bytes", off_t{2} << 30, "is 2147483648 bytes, more than the 512 MiB that a database may have"},
        {"100 MiB of NUL bytes", off_t{100} << 20, "is not a database: no <database> element in its first 65536 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sparse: the zeros take no room on the disk.
        const int fd = ::open(host.DatabaseFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, c.size), 0);
        ::close(fd);
        const CountedLoad load = LoadCountingReads(host, 60);
        ASSERT_TRUE(load.child.exited);
        EXPECT_EQ(load.records, 0) << load.child.text;
        EXPECT_LE(load.bytesRead, 1 << 20) << "bytes read to refuse it: " << load.bytesRead;
        EXPECT_NE(load.error.find(c.fragment), std::string::npos) << load.child.text;
    }
}

TEST(FileSafety, AFaultAtTheEndOfALargeFileIsPlacedWithoutReadingItTwice)
{
    PluginHost host;
    tabor::Database large;
    for (int r = 1; r <= 5000; ++r)
        large.records.push_back(Stored("T" + std::to_string(r)));
    std::string bytes = tabor::SerializeDatabase(large);
    bytes.insert(bytes.rfind("</database>"), "  <record><numbers>0: x</numbers></record>\n");
    host.WriteBytes(bytes);
    const size_t line = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) - 1;
    const CountedLoad load = LoadCountingReads(host);
    ASSERT_TRUE(load.child.exited);
    EXPECT_EQ(load.records, 0) << load.child.text;
    EXPECT_LT(load.bytesRead, static_cast<long long>(bytes.size() * 3 / 2)) << load.child.text;
    EXPECT_NE(load.error.find("line " + std::to_string(line) + ", column 20: record 5001: field 0: \"x\" is not a number"),
              std::string::npos)
        << load.child.text;
}

TEST(FileSafety, AFolderThatCannotBeListedStillTakesASave)
{
    // Write and search permission only: the folder cannot be opened to lock it.
    PluginHost host;
    host.WriteDatabase({{Stored("OLD")}});
    ASSERT_TRUE(GiveToUnprivileged(host.folder()));
    ASSERT_TRUE(GiveToUnprivileged(host.DatabaseFile()));
    ASSERT_EQ(chmod(host.folder().c_str(), 0300), 0);
    const std::u16string file = platform::FromUtf8(host.DatabaseFile());
    const ChildResult child = RenameAsUnprivileged(file);
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.text, "saved");
    ASSERT_EQ(chmod(host.folder().c_str(), 0700), 0);
    EXPECT_NE(host.ReadBytes().find("<name>NEW</name>"), std::string::npos);
    EXPECT_EQ(host.FolderEntries(), std::vector<std::string>{"DBTrans.xml"});
}
