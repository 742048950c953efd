// qimhost spice as a user runs it: the two forms and the library, and the
// bad input that must leave nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/spice/BenchComparison.h"
#include "tests/spice/Programs.h"

namespace spicetest {
namespace {

namespace fs = std::filesystem;

using hosttest::Contains;

// The multiline flag makes ^ match at the start of each line, so a pattern such as "^B" counts
// netlist lines, not letters.
int Count(const std::string& text, const std::string& pattern)
{
    const std::regex re(pattern, std::regex::multiline);
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// The sample database with record 2's emission coefficient (field 30) set to
// 0: a record that cannot be placed for simulation.
std::string DatabaseWithBrokenRecord2()
{
    const std::string folder = ScratchFolder("db");
    std::string xml = ReadFile(SampleFolder() + "/DBTrans.xml");
    // Searching from one character past the first "<record>" finds the second one, and the field
    // is then looked for only from there on, so record 1 stays as it is.
    const size_t second = xml.find("<record>", xml.find("<record>") + 1);
    const size_t field = xml.find("30: ", second);
    // Replaces up to the newline but keeps it. If a marker is not found, the position is npos and
    // replace throws out_of_range, so the test fails instead of running on an unchanged database.
    xml.replace(field, xml.find('\n', field) - field, "30: 0");
    WriteFile(folder + "/DBTrans.xml", xml);
    return folder;
}

TEST(SpiceCommand, CardOfAnNpnWithItsHeader)
{
    const Outcome run = RunQimhost({"spice", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> names = StoredNames();
    ASSERT_FALSE(names.empty());
    // rfind with position 0 can match only at the very start, which makes this a prefix check:
    // nothing may come before the title line.
    EXPECT_EQ(run.out.rfind("* " + names[0] + " (NPN)", 0), 0u) << run.out;
    EXPECT_TRUE(Contains(run.out, "QimTra record 1 as a Gummel-Poon model card, fitted at 25 \u00b0C"));
    EXPECT_TRUE(Contains(run.out, "* Not carried:"));
    EXPECT_TRUE(Contains(run.out, "\n.model " + names[0] + " NPN ("));
    // The opening bracket before IS and the closing one after TNOM pin the first and last
    // parameters. The blank after XTI=3 rules out a longer number such as 3.5.
    for (const char* p : {"(IS=", " BF=", " BR=", " NF=", " NR=", " VAF=", "IKF=", " IKR=", " ISE=", " NE=", " ISC=",
                          " NC=", " RB=", " RC=", " RE=", " CJE=", " VJE=", " MJE=", " CJC=", " VJC=", " MJC=", " TF=",
                          " TR=", " EG=", " XTI=3 ", " TNOM=26.85)"})
        EXPECT_TRUE(Contains(run.out, p)) << p << " in\n" << run.out;
    EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST(SpiceCommand, SubcircuitOfAPnpByName)
{
    const std::vector<std::string> names = StoredNames();
    // Index 3 is record 4, because records count from 1; the check keeps the indexing below within
    // the list.
    ASSERT_GE(names.size(), 4u);
    const Outcome run = RunQimhost({"spice", names[3], "--subckt", "--temp", "-40"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("* " + names[3] + " (PNP)", 0), 0u) << run.out;
    EXPECT_TRUE(Contains(run.out, "exported at -40 \u00b0C"));
    EXPECT_TRUE(Contains(run.out, "* Pins: collector base emitter\n"));
    EXPECT_TRUE(Contains(run.out, "\n.subckt " + names[3] + " c b e\n"));
    EXPECT_TRUE(Contains(run.out, "\n.ends " + names[3] + "\n"));
    // A PNP's core runs from the inner emitter to the inner collector.
    EXPECT_TRUE(Contains(run.out, "\nBcore ei ci I="));
    EXPECT_EQ(Count(run.out, "^B"), 3);  // core and two junctions
    EXPECT_EQ(Count(run.out, "^C"), 2);  // two junction capacitances
}

TEST(SpiceCommand, LibraryOfEveryStoredTransistorIntoAFile)
{
    const std::string file = ScratchFolder("out") + "/all.lib";
    // The file exists beforehand with other text, so the checks below can tell replacing from
    // appending.
    WriteFile(file, "an older library\n");
    const Outcome run = RunQimhost({"spice", "--all", "--out", file});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.empty());
    const std::string text = ReadFile(file);
    // The expected count comes from the list command, so adding a transistor to the sample
    // database needs no change here.
    const size_t count = StoredNames().size();
    EXPECT_EQ(text.rfind("* QimTra transistors: " + std::to_string(count) + " Gummel-Poon model cards", 0), 0u) << text;
    EXPECT_EQ(Count(text, "^\\.model "), static_cast<int>(count));
    EXPECT_FALSE(Contains(text, "an older library"));
    // The name with .partial appended must be gone once the command has succeeded.
    EXPECT_FALSE(fs::exists(file + ".partial"));
}

// Status 2 stands for a request that cannot be met as given, status 1 for an output path that
// cannot be written. Either way the reason goes to the error stream and standard output stays
// empty, so redirected output never holds half a model.
TEST(SpiceCommand, BadInputGivesAReasonAndWritesNothing)
{
    const std::string folder = ScratchFolder("bad");
    const std::string file = folder + "/model.lib";
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"spice", "999", "--out", file}, 2},                    // no such record
        {{"spice", "--out", file}, 2},                           // neither a record nor --all
        {{"spice", "1", "--all", "--out", file}, 2},             // both
        {{"spice", "1", "--temp", "-300", "--out", file}, 2},    // below 0 K
        {{"spice", "1", "--temp", "warm", "--out", file}, 2},    // not a number
        {{"spice", "1", "--out", folder + "/no/such/folder/model.lib"}, 1},  // cannot be written
        {{"spice", "1", "--out", folder}, 1},                    // a folder, not a file
    };
    for (const Case& c : cases) {
        const Outcome run = RunQimhost(c.args);
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        EXPECT_EQ(run.status, c.status) << line << "\n" << run.err;
        EXPECT_TRUE(run.out.empty()) << line;
        EXPECT_FALSE(run.err.empty()) << line;
        // Checked after each case, because all of them share one folder and a file left by one
        // would otherwise be blamed on a later one.
        EXPECT_FALSE(fs::exists(file)) << line;
    }
    // No case may leave anything in the folder, under whatever name, including the directories of
    // the path that does not exist.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        ADD_FAILURE() << "left behind: " << e.path();
}

// A single export of the broken record fails, while the library export succeeds without it: the
// error stream tells how many were left out, and a comment in the library names the record.
TEST(SpiceCommand, ARecordThatCannotBeSimulatedIsRefusedAndLeftOutOfTheLibrary)
{
    const std::string db = DatabaseWithBrokenRecord2();
    const std::string file = ScratchFolder("refused") + "/model.lib";
    const Outcome one = RunQimhostOn(db, {"spice", "2", "--subckt", "--out", file});
    EXPECT_EQ(one.status, 2) << one.err;
    EXPECT_TRUE(Contains(one.err, "record 2 cannot be simulated")) << one.err;
    EXPECT_FALSE(fs::exists(file));

    const Outcome all = RunQimhostOn(db, {"spice", "--all"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_TRUE(Contains(all.err, "1 of ")) << all.err;
    EXPECT_TRUE(Contains(all.out, "* left out: record 2 ")) << all.out;
    // StoredNames lists the untouched sample database, which still has the broken record in
    // working order, hence one card fewer.
    EXPECT_EQ(Count(all.out, "^\\.model "), static_cast<int>(StoredNames().size()) - 1);
}

}  // namespace
}  // namespace spicetest
