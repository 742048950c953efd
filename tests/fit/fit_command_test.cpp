// qimhost fit as a user runs it: the table, the record added or replaced with
// the file's other records untouched, and the database left byte for byte as
// it was after a refused datasheet, a fit that fails, or a dry run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "tests/fit/SampleRecords.h"
#include "tests/host/RunQimhost.h"
#include "tests/support/HostHarness.h"

namespace {

using fittest::ReadAllRecords;
using fittest::StoredRecord;

// Gives each test its own database folder, runs the command against it and remembers the file's
// bytes from before. Tests may therefore add and replace records freely without affecting one
// another.
class FitCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = qimtest::TemporaryDatabaseFolder();
        before_ = hosttest::ReadFile(Database());
        // An empty read must stop the test here. If the file could not be read before or after,
        // Untouched would compare two empty strings and pass.
        ASSERT_FALSE(before_.empty());
    }
    // Runs after failed checks as well, and takes the datasheets and the FIFO written into the
    // folder with it.
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Database() const { return folder_ + "/DBTrans.xml"; }
    static std::string Datasheet(const std::string& part) { return fittest::SampleDatasheetPath(part); }
    // A datasheet of our own in the test's folder.
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = folder_ + "/" + name;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its path is handed to the command. Binary mode keeps the line ends as they are written.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    hosttest::Outcome Fit(std::vector<std::string> args) const
    {
        // Puts the database option and the subcommand in front, giving --db <folder> fit <args>.
        // The vector is taken by value, so the caller's arguments stay unchanged.
        args.insert(args.begin(), {"--db", folder_, "fit"});
        return hosttest::RunQimhost(args);
    }
    // Compares bytes and not records, so a save that rewrites the same records in another layout
    // also counts as a change.
    bool Untouched() const { return hosttest::ReadFile(Database()) == before_; }

    std::string folder_;
    std::string before_;
};

using hosttest::Contains;

TEST_F(FitCommand, DryRunPrintsTheTableAndTheRecordAndWritesNothing)
{
    // Record 3 already has the name 2N3904, so --replace must point at it; any other number is
    // refused for the name.
    const auto run = Fit({Datasheet("2N3904"), "--replace", "3", "--dry-run"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "Point     Conditions")) << run.out;
    EXPECT_TRUE(Contains(run.out, "hFE       Ic=10mA Vce=1V")) << run.out;
    EXPECT_TRUE(Contains(run.out, "The fit meets every point of the datasheet")) << run.out;
    // A row of the record listing: field number, name and unit. The number is the index into
    // StoredRecord::numbers.
    EXPECT_TRUE(Contains(run.out, "29     S       m2")) << run.out;
    EXPECT_TRUE(Contains(run.out, "Dry run: the database is left as it is")) << run.out;
    EXPECT_TRUE(Untouched());
}

TEST_F(FitCommand, AddAppendsTheRecordAndKeepsEveryOther)
{
    // Read before the run, as the comparison below needs the records as they were.
    const std::vector<StoredRecord> old = ReadAllRecords(folder_);
    const std::string sheet = Write("Q9.toml", "type = \"PNP\"\nname = \"Q9\"\n[[hfe]]\nic = 10e-3\nvce = 5\n"
                                               "typ = 150\n[ratings]\nic_max = 0.5\n");
    const auto run = Fit({sheet, "--add"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The new record goes to the end: with 10 records stored, it is number 11.
    EXPECT_TRUE(Contains(run.out, "Added record " + std::to_string(old.size() + 1) + " \"Q9\"")) << run.out;
    const std::vector<StoredRecord> now = ReadAllRecords(folder_);
    ASSERT_EQ(now.size(), old.size() + 1);
    for (size_t k = 0; k < old.size(); ++k)
        EXPECT_EQ(now[k], old[k]) << "record " << k + 1;
    EXPECT_EQ(now.back().name, "Q9");
    // The sheet gives no text, so the command supplies one that names the type.
    EXPECT_EQ(now.back().text, "PNP fitted to its datasheet");
    ASSERT_EQ(now.back().numbers.size(), 43u);
    EXPECT_EQ(now.back().numbers[0], 2.0);
    // The rating ic_max = 0.5 from the sheet arrives in field 31.
    EXPECT_EQ(now.back().numbers[31], 0.5);
    // The stored record is the fitted one: placed and measured, it meets the datasheet.
    const auto check = Fit({sheet, "--replace", std::to_string(now.size()), "--dry-run"});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_TRUE(Contains(check.out, "hFE       Ic=10mA Vce=5V")) << check.out;
}

TEST_F(FitCommand, ReplaceChangesOnlyThatRecordAndShowsWhatChanged)
{
    const std::vector<StoredRecord> old = ReadAllRecords(folder_);
    const auto run = Fit({Datasheet("2N3055"), "--replace", "7"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "Replaced record 7 \"2N3055\"")) << run.out;
    EXPECT_TRUE(Contains(run.out, "Value         Stored")) << run.out;
    // The newline right after 15 is part of the check: the row must end there, with nothing in the
    // Stored column. That is how a field that keeps its value is told from one that changes.
    EXPECT_TRUE(Contains(run.out, "31     IcMax   A           15\n")) << run.out;  // the rating it had
    // The number of changed fields depends on the fit, so just the rest of the line is matched.
    EXPECT_TRUE(Contains(run.out, " of 43 fields change.")) << run.out;
    const std::vector<StoredRecord> now = ReadAllRecords(folder_);
    ASSERT_EQ(now.size(), old.size());
    // Index 6 is record 7, the one being replaced. The others must be equal in name, text and all
    // numbers.
    for (size_t k = 0; k < old.size(); ++k)
        if (k != 6) {
            EXPECT_EQ(now[k], old[k]) << "record " << k + 1;
        }
    EXPECT_EQ(now[6].name, "2N3055");
    // Guards against a run that reports a replacement but stores the old numbers.
    EXPECT_NE(now[6].numbers, old[6].numbers);
    EXPECT_EQ(now[6].numbers[31], 15.0);
}

// Asks for a gain of 10000 at 1 A, ten times the part's ic_max of 0.1 A. The table still goes to
// the output, while the reason goes to the error stream.
TEST_F(FitCommand, ADatasheetThatCannotBeMetEndsWithTheBestFitAndExitCode1)
{
    const std::string sheet = Write("super.toml", "type = \"NPN\"\nname = \"super\"\n"
                                                  "[[hfe]]\nic = 1\nvce = 5\nmin = 10000\n"
                                                  "[ratings]\nic_max = 0.1\n");
    const auto run = Fit({sheet, "--add"});
    // Status 1, because the sheet itself is valid and the fit falls short of it. A sheet that is
    // refused on reading gives 2.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Contains(run.out, "The fit FAILED: 1 of 1 points are not met")) << run.out;
    EXPECT_TRUE(Contains(run.out, "hFE       Ic=1A Vce=5V            10k")) << run.out;
    EXPECT_TRUE(Contains(run.err, "the datasheet cannot be met")) << run.err;
    EXPECT_TRUE(Contains(run.err, "the database is left as it is")) << run.err;
    EXPECT_TRUE(Untouched());
}

TEST_F(FitCommand, AddOfAStoredNameIsRefusedUnlessReplaceNamesItsRecord)
{
    // The sample database holds "2N3904" as record 3.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{Datasheet("2N3904"), "--add"}, {Datasheet("2N3904"), "--replace", "5"}}) {
        // Both forms run into the same rule: --add would store the name a second time, and
        // --replace 5 would leave it in records 3 and 5.
        const auto run = Fit(args);
        EXPECT_EQ(run.status, 2) << args[1];
        EXPECT_TRUE(Contains(run.err, "record 3 is named \"2N3904\" already: fit --replace 3 replaces it")) << run.err;
        EXPECT_TRUE(Untouched()) << args[1];
    }
    // A second --add of a new name is refused too: one record to a name.
    const std::string sheet = Write("Q7.toml", "type = \"NPN\"\nname = \"Q7\"\n[[hfe]]\nic = 10e-3\nvce = 5\n"
                                               "typ = 150\n[ratings]\nic_max = 0.5\n");
    // The first add must succeed, or the second would have no stored name to collide with.
    ASSERT_EQ(Fit({sheet, "--add"}).status, 0);
    // The database has changed since SetUp, so Untouched no longer applies and a new copy is
    // compared.
    const std::string once = hosttest::ReadFile(Database());
    const auto twice = Fit({sheet, "--add"});
    EXPECT_EQ(twice.status, 2);
    EXPECT_TRUE(Contains(twice.err, "record 11 is named \"Q7\" already")) << twice.err;
    EXPECT_EQ(hosttest::ReadFile(Database()), once);
    // Record 11 holds the name itself, so replacing it is allowed, and the count stays at 11.
    EXPECT_EQ(Fit({sheet, "--replace", "11"}).status, 0);
    EXPECT_EQ(ReadAllRecords(folder_).size(), 11u);
}

TEST_F(FitCommand, AnUnphysicalDatasheetFailsNamingTheBoundThatStopsIt)
{
    // BVcbo hardly above BVceo at a gain of 200: only an avalanche exponent far above silicon's meets it.
    const std::string sheet = Write("close.toml", "type = \"NPN\"\nname = \"close\"\n[[hfe]]\nic = 2e-3\nvce = 5\n"
                                                  "min = 200\ntyp = 300\n[bvceo]\nmin = 45\n[bvcbo]\nmax = 50\n"
                                                  "[ratings]\nic_max = 0.8\n");
    // By the common estimate BVceo = BVcbo / gain^(1/n), the bound n = 6 and a gain of 200 turn 50
    // V into about 21 V, far below the required 45 V. Reaching 45 V would take an exponent of
    // about 50, so the fit ends on the bound.
    const auto run = Fit({sheet, "--add"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "the datasheet cannot be met: the best fit above leaves points outside their "
                                  "limits; it ends on the bounds of a silicon part: "))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "field 22 NBV (exponent of the breakdown multiplication) ends on its upper bound 6 "
                                  "(silicon: 3 to 6)"))
        << run.err;
    // The warning is printed with the table too, so the output alone shows which field stopped the
    // fit.
    EXPECT_TRUE(Contains(run.out, "Warning: field 22 NBV")) << run.out;
    EXPECT_TRUE(Untouched());
}

// One refused file for the command. The message begins at the colon after the path, because the
// test puts the path of the written sheet in front.
struct BadFile {
    const char* what;
    const char* text;
    const char* message;
};

// Takes the parameter through WithParamInterface because FitCommand already derives from
// ::testing::Test. TestWithParam would bring in that base a second time.
class FitCommandBadInput : public FitCommand, public ::testing::WithParamInterface<BadFile> {};

TEST_P(FitCommandBadInput, ClearMessageExitCode2DatabaseUntouched)
{
    const std::string sheet = Write("bad.toml", GetParam().text);
    const auto run = Fit({sheet, "--replace", "1"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, sheet + GetParam().message)) << run.err;
    // The refusal comes before anything is printed, so the output holds no table.
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_TRUE(Untouched());
}

// The descriptions are used as test names unchanged, so they must consist of letters, digits and
// underscores. In the malformed case the header "[[hfe]" has six characters, and the place 2:7 is
// where its second closing bracket should be.
INSTANTIATE_TEST_SUITE_P(
    Files, FitCommandBadInput,
    ::testing::Values(
        BadFile{"malformed", "type = \"NPN\"\n[[hfe]\nic = 1\n", ":2:7: Error while parsing table header"},
        BadFile{"unknown_key", "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = 50\nbeta = 3\n",
                ":6:1: unknown key \"beta\""},
        BadFile{"negative_current", "type = \"NPN\"\n[[hfe]]\nic = -1e-3\nvce = 5\nmin = 50\n",
                ":3:6: \"ic\" = -0.001 is negative"},
        BadFile{"point_twice", "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = 50\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = 60\n",
                ":6: hFE at Ic=1mA Vce=5V is given twice"},
        BadFile{"other_type", "type = \"JFET\"\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = 50\n",
                ":1:8: type \"JFET\" is neither NPN nor PNP"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.what); });

TEST_F(FitCommand, UsageErrorsAndAMissingRecord)
{
    EXPECT_EQ(Fit({}).status, 2);
    EXPECT_EQ(Fit({Datasheet("2N3904"), "--add", "--replace", "2"}).status, 2);
    EXPECT_EQ(Fit({Datasheet("2N3904"), "--replace", "x"}).status, 2);
    EXPECT_EQ(Fit({Datasheet("2N3904"), "--replace", "0"}).status, 2);  // records count from 1
    const auto missing = Fit({Datasheet("2N3904"), "--replace", "99"});
    // A well-formed number that the database lacks gives 1, unlike the malformed numbers above,
    // which give 2. The missing record is reported even though the name 2N3904 belongs to record
    // 3.
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Contains(missing.err, "there is no record 99 (the database holds 10)")) << missing.err;
    // Names neither --add nor --replace: the unreadable file is what gets reported.
    const auto absent = Fit({folder_ + "/absent.toml"});
    EXPECT_EQ(absent.status, 2);
    EXPECT_TRUE(Contains(absent.err, "absent.toml: cannot be read")) << absent.err;
    EXPECT_TRUE(Untouched());
}

// A FIFO named as the datasheet is refused at once (no writer ever comes), with
// the usage error's code, and the database stays as it was.
TEST_F(FitCommand, AFifoDatasheetIsRefusedAtOnce)
{
    const std::string fifo = folder_ + "/sheet.toml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto run = Fit({fifo, "--add"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(Contains(run.err, fifo + ": is a FIFO, not a regular file")) << run.err;
    EXPECT_TRUE(Untouched());
}

// Fits added at the same time from several processes: each waits for the
// others' saves instead of being refused, and every record arrives.
TEST_F(FitCommand, ConcurrentAddsAllArrive)
{
    const size_t before = ReadAllRecords(folder_).size();
    constexpr int kProcesses = 16;
    std::vector<std::thread> runs;
    // Sized before the threads start, so each one writes to its own element and no lock is needed.
    std::vector<hosttest::Outcome> outcomes(kProcesses);
    // One name each: a name is stored once.
    std::vector<std::string> sheets;
    const std::string sample = hosttest::ReadFile(Datasheet("BC547B"));
    // The leading newline makes the match start at the beginning of a line, and the + 1 steps over
    // it to the key itself.
    const size_t name = sample.find("\nname = \"") + 1;
    for (int k = 0; k < kProcesses; ++k) {
        std::string text = sample;
        // Replaces the line up to its newline. The copy is edited and not the sample, so the
        // position stays right for every k.
        text.replace(name, sample.find('\n', name) - name, "name = \"Q" + std::to_string(k) + "\"");
        sheets.push_back(Write("q" + std::to_string(k) + ".toml", text));
    }
    // k is captured by value, since the loop changes it while the threads run. The vectors are
    // captured by reference and outlive the threads, which are joined below.
    for (int k = 0; k < kProcesses; ++k)
        runs.emplace_back([&, k] { outcomes[k] = Fit({sheets[k], "--add"}); });
    // The outcomes may be read only after every thread has been joined.
    for (std::thread& t : runs)
        t.join();
    for (const hosttest::Outcome& run : outcomes)
        EXPECT_EQ(run.status, 0) << run.err;
    // The exit codes alone would not show a save that overwrote another one. The count does: 10
    // records and 16 added make 26.
    EXPECT_EQ(ReadAllRecords(folder_).size(), before + kProcesses);
}

}  // namespace
