// qimhost as a user runs it: options, help, errors, and the list of stored
// transistors compared with what the database library itself reads.
#include <gtest/gtest.h>


#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Module.h"
#include "platform/Text.h"
#include "tests/host/RunQimhost.h"
#include "tests/support/HostHarness.h"
#include "platform/Program.h"

using hosttest::Contains;
using hosttest::Outcome;
using hosttest::RunQimhost;

namespace {

// The names of the stored transistors in `folder`, read through libtabor.so itself.
std::vector<std::string> StoredNames(const std::string& folder)
{
    // The library is opened directly, not through qimhost, so the expected names do not depend on
    // the program under test. A failed load is recorded without ending the function, since gtest's
    // ASSERT macros cannot be used where a value is returned.
    const platform::ModuleHandle tabor = platform::LoadModule(qimtest::BinaryPath(platform::SharedLibraryFile("tabor")));
    EXPECT_NE(tabor, 0u);
    auto* setFolder = platform::FindEntryAs<void(const char16_t*)>(tabor, "SetFolderDB");
    auto* load = platform::FindEntryAs<int32_t(const char16_t*, int32_t*)>(tabor, "LoadDB");
    auto* read = platform::FindEntryAs<bool(int32_t, int32_t, char16_t*)>(tabor, "ReadPCharDB");
    auto* close = platform::FindEntryAs<void()>(tabor, "CloseDB");
    std::vector<std::string> names;
    // All four entries are checked before the first call, because calling a null pointer would
    // bring down the whole test program. Nothing has been loaded yet that would need CloseDB.
    if (setFolder == nullptr || load == nullptr || read == nullptr || close == nullptr) {
        ADD_FAILURE() << "libtabor.so lacks an entry point";
        return names;
    }
    setFolder(platform::FromUtf8(folder).c_str());
    int32_t fields = 0;
    const int32_t records = load(u"DBTrans.xml", &fields);
    for (int32_t r = 1; r <= records; ++r) {
        // Cleared for each record, so a read that writes nothing gives an empty name and not the
        // previous record's.
        char16_t name[128] = {};
        read(r, 1, name);
        names.push_back(platform::ToUtf8(name));
    }
    close();
    setFolder(nullptr);
    return names;
}

// Gives each test a database folder of its own, deleted afterwards even when an assertion failed,
// so a test may change or remove its files without affecting the next one.
class Qimhost : public ::testing::Test {
protected:
    void SetUp() override { folder = qimtest::TemporaryDatabaseFolder(); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Builds the complete text of the listing, so that a comparison for equality also catches an
    // extra or missing line. No names give the heading alone, "Transistor: 0 stored" for the
    // caption "Transistor".
    static std::string ExpectedList(const std::string& caption, const std::vector<std::string>& names)
    {
        std::string text = caption + ": " + std::to_string(names.size()) + " stored\n";
        for (size_t k = 0; k < names.size(); ++k) {
            char number[32];
            // Records count from 1, hence k + 1. The number fills four columns and two blanks
            // follow, so record 1 starts with "   1  ". The buffer has room for a 64-bit value's
            // 20 digits, the blanks and the terminator.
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
    // The option, its short form and the command must all give the help on stdout with status 0.
    // The first element spells out its type because the list's element type is deduced from it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h"}, {"help"}}) {
        const Outcome run = RunQimhost(args);
        EXPECT_EQ(run.status, 0) << args.front() << run.err;
        // The commands are matched together with the line break and indent before them, so the
        // same word elsewhere in the text does not pass for the entry.
        for (const char* part : {"usage: qimhost", "--lang N", "--db FOLDER", "--libdir FOLDER", "-v, --verbose",
                                 "--progress", "--version", "commands:", "\n  list ", "\n  about ",
                                 "\n  curves PART [options]\n"})
            EXPECT_TRUE(Contains(run.out, part)) << part << "\n" << run.out;
        EXPECT_EQ(run.err, "");
    }
    // Without a command the usage goes to stderr, and it is a usage error.
    const Outcome bare = RunQimhost({});
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.out, "");
    EXPECT_TRUE(Contains(bare.err, "usage: qimhost")) << bare.err;
}

TEST_F(Qimhost, OneCommandsHelp)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"help", "list"}, {"list", "--help"}, {"--help", "list"}}) {
        const Outcome run = RunQimhost(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.starts_with("usage: qimhost [options] list\n")) << run.out;
    }
    // Every command has its help, help included; curves lists its options.
    for (const char* command : {"list", "about", "info", "print", "curves", "draw", "editor", "help"}) {
        const Outcome run = RunQimhost({"help", command});
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_TRUE(run.out.starts_with(std::string("usage: qimhost [options] ") + command)) << run.out;
    }
    const Outcome curves = RunQimhost({"curves", "-h"});
    for (const char* part : {"curves PART [options]", "--vce-max V", "--ib-step A", "--csv FILE", "--temp C"})
        EXPECT_TRUE(Contains(curves.out, part)) << part << "\n" << curves.out;
}

TEST_F(Qimhost, VersionIsTheProjects)
{
    const Outcome run = RunQimhost({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "qimhost 16.0\n");
}

TEST_F(Qimhost, UsageErrorsExitWith2AndSayWhat)
{
    // One command line and a piece of the message it must produce. A piece is enough where the
    // rest depends on the data, such as the highest record number after "PART must be a number
    // from 1 to".
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The rows that name a part or a sheet carry this, so that they work on the test's own copy of
    // the database.
    const std::string db = "--db=" + folder;
    // One 25 and thirty more. In the last row, Ib from 0 to 999 uA in steps of 1 uA makes 1000
    // curves, which the limit on curves still allows. Times 31 temperatures and 331 points a
    // curve, that is the 10261000 points of the message, so the limit on points must answer.
    std::string thirtyOne = "25";
    for (int k = 1; k < 31; ++k)
        thirtyOne += ",25";
    // 2147483648 is one more than a signed 32-bit number holds, so it must be refused and not wrap
    // round. "25,1000.5" starts with a valid temperature, which shows that later items of the list
    // are checked too. The 2475001 curves are 2475000 steps of 1e-9 A and the curve at 0, which
    // corresponds to an Ib max of 2.475 mA. With --vce-max 500m the option given is valid by
    // itself; it is the default Vce typ of 1 V that no longer fits.
    const Case cases[] = {
        {{"--lang", "abc", "list"}, "--lang needs a whole number one of 1, 4, 7, 9, 10, 12, 13, 16, 17, 22, 25, 33, 57, not \"abc\""},
        {{"--lang=70000", "list"}, "--lang must be one of 1, 4, 7, 9, 10, 12, 13, 16, 17, 22, 25, 33, 57, not 70000"},
        {{"--lang", "99", "list"}, "--lang must be one of 1, 4, 7, 9, 10, 12, 13, 16, 17, 22, 25, 33, 57, not 99"},
        {{"--lang", "0", "list"}, "--lang must be one of"},
        {{"--lang", "8", "list"}, "--lang must be one of"},
        {{"--lang"}, "--lang needs a value"},
        {{"--db"}, "--db needs a value"},
        {{"--db=", "list"}, "--db needs a folder"},
        {{"--bogus", "list"}, "unknown option --bogus"},
        {{"list", "--vce-max=5"}, "unknown option --vce-max for list"},
        {{"nosuch"}, "no command \"nosuch\""},
        {{"help", "nosuch"}, "no command \"nosuch\""},
        {{db, "list", "extra"}, "list takes no arguments, not \"extra\""},
        {{db, "info"}, "info needs PART"},
        {{db, "info", "1", "2"}, "too many arguments for info: \"2\""},
        {{db, "info", "0"}, "PART must be a number from 1 to"},
        {{db, "info", "99"}, "PART must be a number from 1 to"},
        {{db, "info", "abc"}, "no stored transistor is named \"abc\""},
        {{db, "curves", "1", "--vce-max"}, "--vce-max needs a value"},
        {{db, "curves", "1", "--vce-max", "abc"}, "--vce-max needs a number (such as 10m, 600mA, 2.5k or 1e-5), not \"abc\""},
        {{db, "curves", "1", "--vce-max", "inf"}, "--vce-max needs a number"},
        {{db, "curves", "1", "--vce-max", "-5"}, "--vce-max must be above 0 and at most 10000, not -5"},
        {{db, "curves", "1", "--vce-max", "0"}, "--vce-max must be above 0"},
        {{db, "curves", "1", "--vce-max", "1e308"}, "--vce-max must be above 0 and at most 10000, not 1e308"},
        {{db, "curves", "1", "--ib-step", "0"}, "--ib-step must be above 0"},
        // A value in another quantity's unit is refused; its own unit, or none, is read.
        {{db, "curves", "1", "--ic-max", "600mV"}, "--ic-max takes a current in A, not \"600mV\" (V)"},
        {{db, "curves", "1", "--ib-step", "5uV"}, "--ib-step takes a current in A"},
        {{db, "curves", "1", "--vce-max", "5A"}, "--vce-max takes a voltage in V, not \"5A\" (A)"},
        {{db, "curves", "1", "--vce-typ", "2 Ohm"}, "--vce-typ takes a voltage in V"},
        {{db, "curves", "1", "--temp", "25,-40degF"}, "--temp takes a temperature in"},
        {{db, "curves", "1", "--temp", "25F"}, "--temp takes a temperature in"},
        {{db, "spice", "1", "--temp", "25V"}, "--temp takes a temperature in"},
        {{db, "curves", "1", "--ib-step", "-0.001"}, "--ib-step must be above 0"},
        {{db, "curves", "1", "--ic-max", "0"}, "--ic-max must be above 0"},
        {{db, "curves", "1", "--ib-max", "1e6"}, "--ib-max must be from 0 to 100, not 1e6"},
        {{db, "curves", "1", "--temp=-300"}, "--temp must be above -273.15 and at most 1000, not -300"},
        // Each bound itself, and a step past each upper one.
        {{db, "curves", "1", "--temp=-273.15"}, "--temp must be above -273.15 and at most 1000, not -273.15"},
        {{db, "curves", "1", "--temp", "25,1000.5"}, "--temp must be above -273.15 and at most 1000, not 1000.5"},
        {{db, "curves", "1", "--vce-max", "10001"}, "--vce-max must be above 0 and at most 10000, not 10001"},
        {{db, "curves", "1", "--vce-typ", "10001"}, "--vce-typ must be above 0 and at most 10000, not 10001"},
        {{db, "curves", "1", "--ic-max", "1001"}, "--ic-max must be above 0 and at most 1000, not 1001"},
        {{db, "curves", "1", "--ib-max", "101"}, "--ib-max must be from 0 to 100, not 101"},
        {{db, "curves", "1", "--ib-step", "101"}, "--ib-step must be above 0 and at most 100, not 101"},
        {{db, "plot", "1", "--spread", "5", "--tol-is", "101"}, "--tol-is must be from 0 to 100, not 101"},
        {{db, "plot", "1", "--spread", "5", "--tol-br", "101"}, "--tol-br must be from 0 to 100, not 101"},
        {{db, "plot", "1", "--spread", "5", "--tol-vcb", "101"}, "--tol-vcb must be from 0 to 100, not 101"},
        {{db, "plot", "1", "--jobs", "1025"}, "--jobs must be from 1 to 1024, not 1025"},
        {{db, "plot", "1", "--jobs", "0"}, "--jobs must be from 1 to 1024, not 0"},
        {{db, "fit", "sheet.toml", "--replace", "0"}, "--replace must be from 1 to "},
        {{db, "fit", "sheet.toml", "--replace", "2147483648"}, "--replace must be from 1 to "},
        {{db, "curves", "1", "--ib-step", "1e-9"}, "makes 2475001 curves; at most 1000 are drawn"},
        {{db, "curves", "1", "--ib-step", "1e-30"}, "curves; at most 1000 are drawn"},
        {{db, "curves", "1", "--vce-typ", "100"}, "--vce-typ must lie inside the sweep"},
        {{db, "curves", "1", "--vce-max", "500m"}, "at most the Vce max of 0.5 V, not 1 V (the default)"},
        {{db, "draw", "1"}, "draw needs --png FILE"},
        {{db, "curves", "1", "--ib-max", "999u", "--ib-step", "1u", "--temp", thirtyOne},
         "the sweep would compute 10261000 points; at most 10000000"},
    };
    for (const Case& c : cases) {
        const Outcome run = RunQimhost(c.args);
        // Status 2 is for a wrong command line; the tests below expect 1 when a well-formed
        // command fails as it runs.
        EXPECT_EQ(run.status, 2) << c.message << "\n" << run.err;
        EXPECT_TRUE(Contains(run.err, c.message)) << c.message << "\n" << run.err;
        EXPECT_EQ(run.out, "") << c.message;
        EXPECT_FALSE(Contains(run.err, "\r")) << c.message;
    }
}

TEST_F(Qimhost, AMissingPluginOrDatabaseFolderIsAClearFailure)
{
    // The folder exists but holds the database and no plug-in, so it is the loading that fails,
    // with status 1.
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
    const std::vector<std::string> names = StoredNames(folder);
    // Stops the test if too few names were read. Otherwise a failed read would leave an empty
    // list, and an equally empty listing would pass the comparison.
    ASSERT_GE(names.size(), 6u);
    const Outcome run = RunQimhost({"--db", folder, "list"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ExpectedList("Transistor", names));
    // The message for a failed LoadDB starts with this number, as
    // ListWithoutADatabasePrintsTheReasonAndFails shows.
    EXPECT_FALSE(Contains(run.err, "0101;")) << run.err;

    // The language reaches the plug-in: its caption comes from the string table.
    const Outcome russian = RunQimhost({"--lang", "25", "--db", folder, "list"});
    EXPECT_EQ(russian.out, ExpectedList("Транзистор", names));
    const Outcome chinese = RunQimhost({"list", "--lang=4", "--db", folder});
    EXPECT_EQ(chinese.out, ExpectedList("晶體管", names));
}

TEST_F(Qimhost, ListFindsTheDatabaseThroughTheEnvironmentOrTheCurrentFolder)
{
    const std::vector<std::string> names = StoredNames(folder);
    const Outcome viaEnvironment = RunQimhost({"list"}, {"TABOR_DB_DIR=" + folder});
    EXPECT_EQ(viaEnvironment.out, ExpectedList("Transistor", names)) << viaEnvironment.err;

    const std::string here = std::filesystem::current_path().string();
    // The current folder belongs to the whole test program, and qimhost takes it over when
    // started. It is put back before TearDown deletes the folder, or later tests would run in a
    // removed one. TABOR_DB_DIR is taken out for this run, since a value set on the machine could
    // lead to another database.
    std::filesystem::current_path(folder);
    const Outcome viaCurrentFolder = RunQimhost({"list"}, {}, {"TABOR_DB_DIR"});
    std::filesystem::current_path(here);
    EXPECT_EQ(viaCurrentFolder.out, ExpectedList("Transistor", names)) << viaCurrentFolder.err;
}

TEST_F(Qimhost, ListWithoutADatabasePrintsTheReasonAndFails)
{
    // Just the file goes. The folder stays, so --db is accepted and the failure comes from loading
    // the database.
    std::filesystem::remove(folder + "/DBTrans.xml");
    const Outcome run = RunQimhost({"--db", folder, "list"});
    EXPECT_EQ(run.status, 1);
    // The heading is printed even so, with a count of 0; the status and stderr tell the failure
    // from an empty database.
    EXPECT_EQ(run.out, "Transistor: 0 stored\n");
    EXPECT_TRUE(Contains(run.err, "0101;QimTra.dll;DBTrans.xml: LoadDB")) << run.err;
}

TEST_F(Qimhost, ExploreNeedsAPartAndADisplay)
{
    // This run and the next leave the environment alone: a missing or unknown part is a usage
    // error with or without a display.
    const Outcome noPart = RunQimhost({"--db", folder, "explore"});
    EXPECT_EQ(noPart.status, 2);
    EXPECT_TRUE(Contains(noPart.err, "explore needs PART")) << noPart.err;
    const Outcome unknown = RunQimhost({"--db", folder, "explore", "nosuch"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(Contains(unknown.err, "no stored transistor is named \"nosuch\"")) << unknown.err;
    // QT_QPA_PLATFORM goes too, because it can select a Qt platform that needs no screen, such as
    // offscreen. The part is valid here, so the status is 1 and not 2.
    const Outcome noDisplay =
        RunQimhost({"--db", folder, "explore", "1"}, {}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    EXPECT_EQ(noDisplay.status, 1);
    EXPECT_TRUE(Contains(noDisplay.err, "the explore window needs a display")) << noDisplay.err;
}
