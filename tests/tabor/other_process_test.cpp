// Saves of other processes, as they meet on a real file: a stale save is
// refused by name, two processes saving at once lose no change, and (on
// Windows) a read-only file is refused and a file's attributes are kept.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "family/tabor/TaborApi.h"
#include "platform/Program.h"
#include "platform/Text.h"
#include "tests/support/HostHarness.h"
#include "tests/support/RunProgram.h"
#include "tests/tabor/TaborTestSupport.h"

using namespace tabortest;

namespace {

// Worked out during static initialisation, before any test runs.
const std::string kSaver = qimtest::BinaryPath(
#ifdef _WIN32
    "tabor_saver.exe"
#else
    "tabor_saver"
#endif
);

// A database of one record holding one number, the counter the savers raise.
void WriteCounter(const ScratchFolder& folder, double value)
{
    tabor::Database database;
    // The start file is serialised and written directly, not through SaveDB, so setting up a test
    // does not depend on the save it examines.
    database.records.push_back({u"counter", u"", {value}});
    WriteFile(folder.File("DBTrans.xml"), tabor::SerializeDatabase(database));
}

// Reads the file into a database of its own, so it shows what is on the disk and not the records
// LoadDB holds in this process. A file without a record or number gives -1, which no saver
// counting up from 0 or more can reach.
double Counter(const ScratchFolder& folder)
{
    tabor::Database database;
    std::string error;
    EXPECT_TRUE(tabor::LoadDatabase(folder.File("DBTrans.xml"), &database, &error)) << error;
    return database.records.empty() || database.records[0].numbers.empty() ? -1 : database.records[0].numbers[0];
}

// "saved N refused M" of a saver's output.
std::pair<int, int> Counts(const std::string& out)
{
    // Output in another form leaves -1 in place, which equals no expected count: "saved 100
    // refused 7" gives {100, 7}, an empty output {-1, -1}.
    int saved = -1, refused = -1;
    std::sscanf(out.c_str(), "saved %d refused %d", &saved, &refused);
    return {saved, refused};
}

// Must match the library's message word for word. tabor_saver looks for "since it was loaded", a
// part of this text, to tell a refusal from other failures, so a change of wording has to reach
// both.
const std::string kRefusal =
    "was replaced since it was loaded (saved by another program or process); nothing is written, so as not to "
    "undo that (load it again)";

}  // namespace

TEST(OtherProcess, AStaleSaveIsRefusedByName)
{
    ScratchFolder folder;
    WriteCounter(folder, 10);
    const std::u16string path = U16(folder.File("DBTrans.xml"));
    int32_t fields = 0;
    // This load comes before the other process saves, which is what makes the later SaveDB stale.
    ASSERT_EQ(tabor::LoadDB(path.c_str(), &fields), 1);

    // One round, run to its end before the test goes on: the file goes from 10 to 11, and with
    // nobody else saving meanwhile no save is refused.
    const qimtest::ProgramRun other = qimtest::RunProgram(kSaver, {folder.path(), "1"});
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(Counts(other.out), std::make_pair(1, 0));
    ASSERT_EQ(Counter(folder), 11);

    const double mine = 100;
    // The last argument is the index of the last number to write, so 0 writes just one.
    ASSERT_TRUE(tabor::WriteNumDB(1, &mine, 0));
    EXPECT_FALSE(tabor::SaveDB(path.c_str()));
    EXPECT_NE(LastError().find("SaveDB: \"" + folder.File("DBTrans.xml") + "\" " + kRefusal), std::string::npos)
        << LastError();
    EXPECT_EQ(Counter(folder), 11) << "the other process's save stands";

    // Loaded again, the save goes through, and the next one too.
    ASSERT_EQ(tabor::LoadDB(path.c_str(), &fields), 1);
    // The load has read the 11 from the file again, so the change must be made once more before it
    // can be saved.
    ASSERT_TRUE(tabor::WriteNumDB(1, &mine, 0));
    EXPECT_TRUE(tabor::SaveDB(path.c_str())) << LastError();
    // Saved without a load in between: the library has to take its own last save as the new
    // starting point, or it would refuse this one as stale.
    const double again = 101;
    ASSERT_TRUE(tabor::WriteNumDB(1, &again, 0));
    EXPECT_TRUE(tabor::SaveDB(path.c_str())) << LastError();
    EXPECT_EQ(Counter(folder), 101);
    tabor::CloseDB();
    // The target must be the folder's one entry, so a save may leave no helper file behind.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"DBTrans.xml"});
}

TEST(OtherProcess, TwoProcessesSavingAtOnceLoseNoChange)
{
    ScratchFolder folder;
    WriteCounter(folder, 0);
    constexpr int kRounds = 100;
    // Each thread fills its own element and both are joined before the results are read, so no
    // lock is needed.
    qimtest::ProgramRun runs[2];
    std::thread first([&] { runs[0] = qimtest::RunProgram(kSaver, {folder.path(), std::to_string(kRounds)}); });
    std::thread second([&] { runs[1] = qimtest::RunProgram(kSaver, {folder.path(), std::to_string(kRounds)}); });
    first.join();
    second.join();
    for (const qimtest::ProgramRun& run : runs) {
        ASSERT_EQ(run.status, 0) << run.err;
        // Only the saves are compared. How many were refused depends on how the two processes
        // happen to interleave.
        EXPECT_EQ(Counts(run.out).first, kRounds) << run.out;
    }
    // Every save counted, none undone: a refused save was loaded and made again.
    EXPECT_EQ(Counter(folder), 2 * kRounds);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"DBTrans.xml"});
}

#ifdef _WIN32
namespace {
// wchar_t has 16 bits on Windows, so the char16_t text can be passed as it is; the temporary
// string lives until the call returns.
DWORD Attributes(const std::string& path) { return GetFileAttributesW(reinterpret_cast<LPCWSTR>(U16(path).c_str())); }
bool SetAttributes(const std::string& path, DWORD attributes)
{
    return SetFileAttributesW(reinterpret_cast<LPCWSTR>(U16(path).c_str()), attributes) != 0;
}
}  // namespace

TEST(OtherProcess, AReadOnlyFileIsRefusedAndKeepsItsAttribute)
{
    ScratchFolder folder;
    WriteCounter(folder, 5);
    const std::string file = folder.File("DBTrans.xml");
    ASSERT_TRUE(SetAttributes(file, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    const std::string before = ReadFile(file);
    const std::u16string path = U16(file);
    int32_t fields = 0;
    ASSERT_EQ(tabor::LoadDB(path.c_str(), &fields), 1);
    const double changed = 6;
    ASSERT_TRUE(tabor::WriteNumDB(1, &changed, 0));
    EXPECT_FALSE(tabor::SaveDB(path.c_str()));
    // The refusal must give the permission as its reason, not the message for a stale save.
    EXPECT_NE(LastError().find("SaveDB: \"" + file + "\" may not be written (Permission denied); it is not replaced"),
              std::string::npos)
        << LastError();
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_NE(Attributes(file) & FILE_ATTRIBUTE_READONLY, 0u);
    tabor::CloseDB();
    // Windows does not delete a file marked read-only, so the mark is taken off before the scratch
    // folder goes.
    SetAttributes(file, FILE_ATTRIBUTE_NORMAL);
}

TEST(OtherProcess, ASaveKeepsTheFilesAttributes)
{
    ScratchFolder folder;
    WriteCounter(folder, 5);
    const std::string file = folder.File("DBTrans.xml");
    ASSERT_TRUE(SetAttributes(file, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    const std::u16string path = U16(file);
    int32_t fields = 0;
    ASSERT_EQ(tabor::LoadDB(path.c_str(), &fields), 1);
    const double changed = 6;
    ASSERT_TRUE(tabor::WriteNumDB(1, &changed, 0));
    ASSERT_TRUE(tabor::SaveDB(path.c_str())) << LastError();
    tabor::CloseDB();
    EXPECT_EQ(Counter(folder), 6);
    // A save puts a new file under the old name, so the hidden mark survives only if the save
    // carries it over.
    EXPECT_NE(Attributes(file) & FILE_ATTRIBUTE_HIDDEN, 0u);
    SetAttributes(file, FILE_ATTRIBUTE_NORMAL);
}
#endif
