// Saving replaces the file atomically: a failure at any step leaves the old file as it
// was, byte for byte, and no temporary file behind.
#include <cerrno>
#include <filesystem>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "family/tabor/Database.h"
#include "family/tabor/SaveSteps.h"
#include "tests/tabor/TaborTestSupport.h"

using namespace tabortest;

namespace {

// Drives the atomic file writer through a set of save steps that can be told to fail at one point,
// then inspects the scratch folder to see what survived. FailingSteps forwards to the real system
// steps except the one chosen by Step, and records the temporary path and the number of closes so
// that cleanup can be checked along with the result. Other tests run the same writer to success,
// into a missing folder and through a symbolic link, and one loads a saved database back.
enum class Step { None, Create, Write, Flush, Sync, Close, Rename };

const char* StepName(Step step)
{
    switch (step) {
    case Step::None: return "none";
    case Step::Create: return "create";
    case Step::Write: return "write";
    case Step::Flush: return "flush";
    case Step::Sync: return "sync";
    case Step::Close: return "close";
    case Step::Rename: return "rename";
    }
    return "?";
}

// The real steps, with one of them failing the way the system would: a failed write
// has written part of the data, a failed close has still released the stream.
class FailingSteps : public tabor::SystemSaveSteps {
public:
    explicit FailingSteps(Step failing) : failing_(failing) {}

    // A refusal here comes before the system step runs, so no stream is opened, no temporary file
    // exists and temp stays empty.
    FILE* Create(const std::string& target, std::string* tempPath) override
    {
        if (failing_ == Step::Create)
            return Refuse<FILE*>(ENOSPC, nullptr);
        FILE* file = tabor::SystemSaveSteps::Create(target, tempPath);
        temp = *tempPath;
        return file;
    }
    bool Write(FILE* file, std::string_view data) override
    {
        if (failing_ == Step::Write) {
            tabor::SystemSaveSteps::Write(file, data.substr(0, data.size() / 2));
            // Pushes the half out of the stream's buffer, so the temporary file really holds
            // truncated data when the failure is reported. It runs before Refuse because fflush
            // may change errno itself.
            std::fflush(file);
            return Refuse(ENOSPC, false);
        }
        return tabor::SystemSaveSteps::Write(file, data);
    }
    bool Flush(FILE* file) override
    {
        return failing_ == Step::Flush ? Refuse(EIO, false) : tabor::SystemSaveSteps::Flush(file);
    }
    bool Sync(FILE* file) override
    {
        return failing_ == Step::Sync ? Refuse(EIO, false) : tabor::SystemSaveSteps::Sync(file);
    }
    bool Close(FILE* file) override
    {
        ++closes;
        // The real close comes first even when a failure is to be reported; skipping it would leak
        // the stream. Setting errno afterwards keeps the real close from overwriting the simulated
        // code.
        const bool closed = tabor::SystemSaveSteps::Close(file);
        return failing_ == Step::Close ? Refuse(EIO, false) : closed;
    }
    bool Rename(const std::string& from, const std::string& to) override
    {
        // A refused rename leaves the complete temporary file on disk, so the writer has to remove
        // it. EXDEV is the code for a rename across file systems.
        return failing_ == Step::Rename ? Refuse(EXDEV, false) : tabor::SystemSaveSteps::Rename(from, to);
    }

    std::string temp;
    int closes = 0;

private:
    // T follows from the result for the bool steps. Create has to spell out FILE*, because a bare
    // nullptr would deduce std::nullptr_t.
    template <class T>
    T Refuse(int code, T result)
    {
        errno = code;
        return result;
    }
    Step failing_;
};

const std::string kOldContent = "<database version=\"1\">\n  <!-- the old file -->\n</database>\n";

}  // namespace

TEST(AtomicSave, AFailureAtAnyStepKeepsTheOldFile)
{
    struct Case {
        Step step;
        const char* fragment;
    };
    const Case cases[] = {{Step::Create, "cannot create a temporary file in"},
                          {Step::Write, "cannot write"},
                          {Step::Flush, "cannot flush"},
                          {Step::Sync, "cannot sync"},
                          {Step::Close, "cannot close"},
                          {Step::Rename, "cannot rename"}};
    // 200 records of 43 numbers give 8600 numbers, so the failed write leaves a sizeable fragment
    // that must not reach the target.
    const std::string data = tabor::SerializeDatabase(MakeDatabase(200, 43));
    for (const Case& c : cases) {
        ScratchFolder folder;
        const std::string target = folder.File("DBTrans.xml");
        WriteFile(target, kOldContent);
        FailingSteps steps(c.step);
        std::string error;
        EXPECT_FALSE(tabor::WriteFileAtomically(target, data, steps, &error)) << StepName(c.step);
        EXPECT_NE(error.find(c.fragment), std::string::npos) << StepName(c.step) << ": " << error;
        EXPECT_EQ(ReadFile(target), kOldContent) << StepName(c.step);
        // A leftover temporary file would appear as a second entry beside the target.
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"DBTrans.xml"}) << StepName(c.step);
        // A refused Create has no stream to close, and its empty temp would be found in whatever
        // the error says, which would prove nothing.
        if (c.step != Step::Create) {
            // The count includes the close that reports failure: the stream is already released by
            // then, and a second fclose on it would be undefined behaviour.
            EXPECT_EQ(steps.closes, 1) << "the stream is closed exactly once after " << StepName(c.step);
            EXPECT_NE(error.find(steps.temp), std::string::npos) << error;
        }
    }
}

TEST(AtomicSave, TheErrorNamesTheSystemsReason)
{
    ScratchFolder folder;
    const std::string target = folder.File("DBTrans.xml");
    WriteFile(target, kOldContent);
    FailingSteps steps(Step::Write);
    std::string error;
    EXPECT_FALSE(tabor::WriteFileAtomically(target, "new", steps, &error));
    // This is the C library's text for the ENOSPC set by the failing write, so it also shows that
    // errno survives the cleanup that follows the failure.
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
}

TEST(AtomicSave, SuccessReplacesTheContentAndKeepsThePermissions)
{
    ScratchFolder folder;
    const std::string target = folder.File("DBTrans.xml");
    WriteFile(target, kOldContent);
#ifndef _WIN32  // Windows files have no permission bits of this kind
    // 0640 differs from the 0600 that mkstemp gives a new file, so finding it after the save shows
    // the mode was carried over from the old file.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
#endif
    const std::string data = tabor::SerializeDatabase(MakeDatabase(3, 43));
    FailingSteps steps(Step::None);
    std::string error;
    ASSERT_TRUE(tabor::WriteFileAtomically(target, data, steps, &error)) << error;
    EXPECT_EQ(ReadFile(target), data);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"DBTrans.xml"});
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
#endif
    EXPECT_EQ(steps.closes, 1);
}

TEST(AtomicSave, SaveDatabaseWritesWhatLoadReads)
{
    ScratchFolder folder;
    const std::string target = folder.File("new.xml");  // does not exist yet
    const tabor::Database database = MakeDatabase(4, 45);
    tabor::SystemSaveSteps steps;
    std::string error;
    ASSERT_TRUE(tabor::SaveDatabase(target, database, steps, &error)) << error;
    tabor::Database loaded;
    ASSERT_TRUE(tabor::LoadDatabase(target, &loaded, &error)) << error;
    // Stops the test on a wrong count, since the loop below indexes four records.
    ASSERT_EQ(loaded.records.size(), 4u);
    for (size_t r = 0; r < 4; ++r) {
        EXPECT_EQ(loaded.records[r].name, database.records[r].name);
        EXPECT_EQ(loaded.records[r].text, database.records[r].text);
        EXPECT_EQ(loaded.records[r].numbers, database.records[r].numbers);
    }
}

TEST(AtomicSave, AMissingFolderFailsWithoutCreatingAnything)
{
    ScratchFolder folder;
    const std::string target = folder.File("absent/DBTrans.xml");
    tabor::SystemSaveSteps steps;
    std::string error;
    EXPECT_FALSE(tabor::SaveDatabase(target, MakeDatabase(1, 43), steps, &error));
    EXPECT_NE(error.find("\"" + folder.File("absent") + "\": No such file or directory"), std::string::npos)
        << error;
    EXPECT_TRUE(folder.Entries().empty());
}

// Renaming onto a link replaces the link itself, so the writer has to find the linked file first
// and put the new content there.
TEST(AtomicSave, ThroughASymbolicLinkTheLinkedFileIsReplaced)
{
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links are a POSIX matter here";
#endif
    ScratchFolder folder;
    std::filesystem::create_directory(folder.File("real"));
    const std::string real = folder.File("real/DBTrans.xml");
    WriteFile(real, kOldContent);
    std::filesystem::create_symlink(real, folder.File("DBTrans.xml"));
    tabor::SystemSaveSteps steps;
    std::string error;
    ASSERT_TRUE(tabor::WriteFileAtomically(folder.File("DBTrans.xml"), "new content", steps, &error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("DBTrans.xml")));
    EXPECT_EQ(ReadFile(real), "new content");
    // Anything left beside the link would show up here. The extra parentheses keep the comma
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"DBTrans.xml", "real"}));
}
