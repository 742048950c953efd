// qimhost as a user runs it: options, help, errors, and the list of stored
// transistors compared with what the database library itself reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Module.h"
#include "platform/Text.h"
#include "tests/support/HostHarness.h"
#include "platform/Program.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs qimhost of this build with `args`; `environment` entries are added as NAME=VALUE.
Outcome RunQimhost(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
            const std::vector<std::string>& unset = {})
{
    const std::string program = qimtest::BinaryPath("qimhost");
    const std::string base = (std::filesystem::temp_directory_path() / ("qimhost-run-" + std::to_string(getpid()))).string();
    const std::string outPath = base + ".out", errPath = base + ".err";
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        for (const std::string& name : unset)
            unsetenv(name.c_str());
        for (const std::string& entry : environment)
            putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    Outcome run;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child)
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadAll(outPath);
    run.err = ReadAll(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The names of the stored transistors in `folder`, read through libtabor.so itself.
std::vector<std::string> StoredNames(const std::string& folder)
{
    const platform::ModuleHandle tabor = platform::LoadModule(qimtest::BinaryPath(platform::SharedLibraryFile("tabor")));
    EXPECT_NE(tabor, 0u);
    auto* setFolder = platform::FindEntryAs<void(const char16_t*)>(tabor, "SetFolderDB");
    auto* load = platform::FindEntryAs<int32_t(const char16_t*, int32_t*)>(tabor, "LoadDB");
    auto* read = platform::FindEntryAs<bool(int32_t, int32_t, char16_t*)>(tabor, "ReadPCharDB");
    auto* close = platform::FindEntryAs<void()>(tabor, "CloseDB");
    std::vector<std::string> names;
    if (setFolder == nullptr || load == nullptr || read == nullptr || close == nullptr) {
        ADD_FAILURE() << "libtabor.so lacks an entry point";
        return names;
    }
    setFolder(platform::FromUtf8(folder).c_str());
    int32_t fields = 0;
    const int32_t records = load(u"DBTrans.xml", &fields);
    for (int32_t r = 1; r <= records; ++r) {
        char16_t name[128] = {};
        read(r, 1, name);
        names.push_back(platform::ToUtf8(name));
    }
    close();
    setFolder(nullptr);
    return names;
}

class Qimhost : public ::testing::Test {
protected:
    void SetUp() override { folder = qimtest::TemporaryDatabaseFolder(); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    static bool PluginLists()
    {
        const platform::ModuleHandle plugin = platform::LoadModule(qimtest::BinaryPath(platform::SharedLibraryFile("QimTra")));
        return platform::FindEntry(plugin, "GetCompo") != nullptr;
    }
    static std::string ExpectedList(const std::string& caption, const std::vector<std::string>& names)
    {
        std::string text = caption + ": " + std::to_string(names.size()) + " stored\n";
        for (size_t k = 0; k < names.size(); ++k) {
            char number[32];
            std::snprintf(number, sizeof number, "%4zu  ", k + 1);
            text += number + names[k] + "\n";
        }
        return text;
    }
    std::string folder;
};

}  // namespace

TEST_F(Qimhost, HelpListsTheOptionsAndEveryCommand)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h"}, {}, {"help"}}) {
        const Outcome run = RunQimhost(args);
        EXPECT_EQ(run.status, 0);
        for (const char* part : {"usage: qimhost", "--lang N", "--db FOLDER", "--libdir FOLDER", "commands:",
                                 "\n  list ", "\n  about "})
            EXPECT_TRUE(Contains(run.out, part)) << part << "\n" << run.out;
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(Qimhost, OneCommandsHelp)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"help", "list"}, {"list", "--help"}}) {
        const Outcome run = RunQimhost(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.starts_with("usage: qimhost [options] list\n")) << run.out;
    }
}

TEST_F(Qimhost, UsageErrorsExitWith2AndSayWhat)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--lang", "abc", "list"}, "--lang needs a language number"},
        {{"--lang=70000", "list"}, "--lang needs a language number"},
        {{"--lang"}, "--lang needs a value"},
        {{"--db"}, "--db needs a value"},
        {{"--db=", "list"}, "--db needs a folder"},
        {{"--bogus", "list"}, "unknown option --bogus"},
        {{"nosuch"}, "no command \"nosuch\""},
        {{"help", "nosuch"}, "no command \"nosuch\""},
        {{"--db", ".", "list", "extra"}, "usage: qimhost [options] list"},
    };
    for (const Case& c : cases) {
        const Outcome run = RunQimhost(c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
}

TEST_F(Qimhost, AMissingPluginOrDatabaseFolderIsAClearFailure)
{
    const Outcome noPlugin = RunQimhost({"--libdir", folder, "about"});
    EXPECT_EQ(noPlugin.status, 1);
    EXPECT_TRUE(Contains(noPlugin.err, "cannot load the plug-in " + folder + "/libQimTra.so")) << noPlugin.err;
    EXPECT_EQ(noPlugin.out, "");

    const Outcome noFolder = RunQimhost({"--db", folder + "/absent", "list"});
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_TRUE(Contains(noFolder.err, "--db " + folder + "/absent: no such folder")) << noFolder.err;
}

TEST_F(Qimhost, AboutShowsWhatThePluginRegistered)
{
    const Outcome run = RunQimhost({"--db", folder, "about"});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* part : {"Component:   Composant Transistor\n", "Module:      QimTra V16.0\n",
                             "Tool:        Transistor, bitmap 16x16\n",
                             "Operation type 3, data block 536 bytes, RInCompo 10\n", "   0  qimhost ",
                             "  qimtra.dll   kind 0x51540001", "  quorvis.dll  kind 0x51540002",
                             "  tabor.dll    kind 0x51540003"})
        EXPECT_TRUE(Contains(run.out, part)) << part << "\n" << run.out;
}

TEST_F(Qimhost, ListPrintsTheStoredTransistorsInRecordOrder)
{
    if (!PluginLists())
        GTEST_SKIP() << "libQimTra.so has no GetCompo yet";
    const std::vector<std::string> names = StoredNames(folder);
    ASSERT_GE(names.size(), 6u);
    const Outcome run = RunQimhost({"--db", folder, "list"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ExpectedList("Transistor", names));
    EXPECT_FALSE(Contains(run.err, "0101;")) << run.err;

    // The language reaches the plug-in: its caption comes from the string table.
    const Outcome russian = RunQimhost({"--lang", "25", "--db", folder, "list"});
    EXPECT_EQ(russian.out, ExpectedList("Транзистор", names));
    const Outcome chinese = RunQimhost({"list", "--lang=4", "--db", folder});
    EXPECT_EQ(chinese.out, ExpectedList("晶體管", names));
}

TEST_F(Qimhost, ListFindsTheDatabaseThroughTheEnvironmentOrTheCurrentFolder)
{
    if (!PluginLists())
        GTEST_SKIP() << "libQimTra.so has no GetCompo yet";
    const std::vector<std::string> names = StoredNames(folder);
    const Outcome viaEnvironment = RunQimhost({"list"}, {"TABOR_DB_DIR=" + folder});
    EXPECT_EQ(viaEnvironment.out, ExpectedList("Transistor", names)) << viaEnvironment.err;

    const std::string here = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
    const Outcome viaCurrentFolder = RunQimhost({"list"}, {}, {"TABOR_DB_DIR"});
    std::filesystem::current_path(here);
    EXPECT_EQ(viaCurrentFolder.out, ExpectedList("Transistor", names)) << viaCurrentFolder.err;
}

TEST_F(Qimhost, ListWithoutADatabasePrintsTheReasonAndFails)
{
    if (!PluginLists())
        GTEST_SKIP() << "libQimTra.so has no GetCompo yet";
    std::filesystem::remove(folder + "/DBTrans.xml");
    const Outcome run = RunQimhost({"--db", folder, "list"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Transistor: 0 stored\n");
    EXPECT_TRUE(Contains(run.err, "0101;QimTra.dll;DBTrans.xml: LoadDB")) << run.err;
}
