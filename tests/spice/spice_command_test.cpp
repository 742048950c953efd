// qimhost spice as a user runs it: the two forms and the library, and the
// bad input that must leave nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <regex>
#include <string>

#include "tests/spice/BenchComparison.h"
#include "tests/spice/Programs.h"

namespace spicetest {
namespace {

namespace fs = std::filesystem;

using hosttest::Contains;

// Counts the non-overlapping matches of a regular expression by walking an iterator from the first
// match to the default-constructed end iterator, so text without a match gives 0.
int Count(const std::string& text, const std::string& pattern)
{
    // With multiline, ^ matches at the start of each line. Without it a pattern such as "^D" could
    // match only at the very start of the text, and the element counts below would fail.
    const std::regex re(pattern, std::regex::multiline);
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// The sample database with record 2's emission coefficient (field 30) set to
// 0: a record that cannot be placed for simulation.
std::string DatabaseWithBrokenRecord2()
{
    const std::string folder = ScratchFolder("db");
    std::string xml = ReadFile(SampleFolder() + "/DBTrans.xml");
    // The inner find gives record 1's tag; searching from one character past it gives record 2's.
    // The field search then starts there, so record 1's own field 30 is left as it is.
    const size_t second = xml.find("<record>", xml.find("<record>") + 1);
    const size_t field = xml.find("30: ", second);
    // The replaced span stops before the newline, so the next field stays on a line of its own.
    xml.replace(field, xml.find('\n', field) - field, "30: 0");
    WriteFile(folder + "/DBTrans.xml", xml);
    return folder;
}

// The sample database with `edit` applied to its text, in a folder of its own.
std::string EditedDatabase(const std::function<void(std::string&)>& edit)
{
    // The edit works on a copy in memory that is written to a scratch folder, so the sample
    // database the other tests read stays unchanged.
    const std::string folder = ScratchFolder("db");
    std::string xml = ReadFile(SampleFolder() + "/DBTrans.xml");
    edit(xml);
    WriteFile(folder + "/DBTrans.xml", xml);
    return folder;
}

// Replaces field `field` of record `record` (from 1) with `value`, or its name.
void SetRecord(std::string& xml, int record, const std::string& field, const std::string& value)
{
    // Each pass searches from one character past the last tag found, so record = 3 makes three
    // finds and stops at the third tag. The record must exist in the text.
    size_t at = 0;
    for (int k = 0; k < record; ++k)
        at = xml.find("<record>", at + 1);
    if (field == "name") {
        // 6 is the length of "<name>", so the span replaced is the text between the tags and both
        // tags stay.
        const size_t begin = xml.find("<name>", at) + 6;
        xml.replace(begin, xml.find("</name>", begin) - begin, value);
        return;
    }
    // The newline and indentation anchor the number to the start of its line: a search for field 9
    // cannot stop at "29: ". The + 1 keeps that newline, while the indentation lies inside the
    // replaced span and is therefore written again with the new value.
    const size_t begin = xml.find("\n      " + field + ": ", at) + 1;
    xml.replace(begin, xml.find('\n', begin) - begin, "      " + field + ": " + value);
}

// Runs without --temp, so it also fixes 25 °C as the default fit temperature, while the card's
// TNOM stays at 26.85.
TEST(SpiceCommand, CardOfAnNpnWithItsHeader)
{
    const Outcome run = RunQimhost({"spice", "1", "--model", "gp"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> names = StoredNames();
    ASSERT_FALSE(names.empty());
    // rfind with position 0 can match only at the start of the text, so this is a "starts with"
    // test: the header has to be the first thing printed.
    EXPECT_EQ(run.out.rfind("* " + names[0] + " (NPN)", 0), 0u) << run.out;
    EXPECT_TRUE(Contains(run.out, "QimTra record 1 as a Gummel-Poon model card, fitted at 25 \u00b0C"));
    EXPECT_TRUE(Contains(run.out, "* Not carried:"));
    EXPECT_TRUE(Contains(run.out, "\n.model " + names[0] + " NPN ("));
    // The characters around a name are part of the check. The bracket in "(IS=" makes it the first
    // parameter and the one in "TNOM=26.85)" the last, and the space after "XTI=3" rules out a
    // longer number such as 3.5.
    for (const char* p : {"(IS=", " BF=", " BR=", " NF=", " NR=", " VAF=", "IKF=", " IKR=", " ISE=", " NE=", " ISC=",
                          " NC=", " RB=", " RC=", " RE=", " CJE=", " VJE=", " MJE=", " CJC=", " VJC=", " MJC=", " TF=",
                          " TR=", " EG=", " XTI=3 ", " TNOM=26.85)"})
        EXPECT_TRUE(Contains(run.out, p)) << p << " in\n" << run.out;
    EXPECT_TRUE(run.err.empty()) << run.err;
}

// Picks the transistor by name where the test above uses a number. names counts from 0 and records
// from 1, so names[3] must come back as record 4.
TEST(SpiceCommand, VbicCardWithItsAvalancheAndTheOtherCardsPrediction)
{
    const std::vector<std::string> names = StoredNames();
    ASSERT_GE(names.size(), 4u);
    const Outcome run = RunQimhost({"spice", names[3], "--model", "vbic"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "QimTra record 4 as a VBIC model card (LEVEL=4), fitted at 25 \u00b0C")) << run.out;
    EXPECT_TRUE(Contains(run.out, "\n.model " + names[3] + " PNP (LEVEL=4 TNOM=25 IS=")) << run.out;
    for (const char* p : {" AVC1=", " AVC2=", " VEF=", " IBEI=", " IBCN=", " CBEO=", " CBCO=", " TF=", " XIS="})
        EXPECT_TRUE(Contains(run.out, p)) << p << " in\n" << run.out;
    EXPECT_TRUE(Contains(run.out, "The Gummel-Poon card (--model gp) predicts ")) << run.out;
    EXPECT_TRUE(Contains(run.out, "TF matches the model's fT = ")) << run.out;
    // The trailing space limits this to a value of exactly 0: "AVC1=0 " fails the test, while
    // "AVC1=0.05 " passes.
    EXPECT_FALSE(Contains(run.out, "AVC1=0 ")) << run.out;
}

// A default card's header holds two predictions, its own and that of the kind not chosen. The test
// reads both from one run and needs no knowledge of which kind a record should get.
TEST(SpiceCommand, TheDefaultCardIsTheOneThatPredictsLess)
{
    const std::regex predicted(R"(at most ([0-9.]+) % predicted)");
    const std::regex other(R"(card \(--model (vbic|gp)\) predicts ([0-9.]+) %)");
    for (int record = 1; record <= static_cast<int>(StoredNames().size()); ++record) {
        const Outcome run = RunQimhost({"spice", std::to_string(record)});
        ASSERT_EQ(run.status, 0) << run.err;
        std::smatch own, theOther;
        ASSERT_TRUE(std::regex_search(run.out, own, predicted)) << run.out;
        ASSERT_TRUE(std::regex_search(run.out, theOther, other)) << run.out;
        EXPECT_LE(std::stod(own[1]), std::stod(theOther[2])) << run.out;
        // The default is the card of its own kind, byte for byte.
        const std::string ownKind = theOther[1] == "gp" ? "vbic" : "gp";
        // The header names only the other kind, so the card's own kind is the remaining one of the
        // two. Asking for it by name must give the same text, which shows that the default differs
        // from --model in the choice alone.
        EXPECT_EQ(RunQimhost({"spice", std::to_string(record), "--model", ownKind}).out, run.out);
    }
}

// Also covers a negative temperature as a separate argument: "-40" has to be read as the value of
// --temp and not as an option.
TEST(SpiceCommand, SubcircuitOfAPnpByName)
{
    const std::vector<std::string> names = StoredNames();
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
    // The counts are of lines that begin with the element's letter, so header lines, which start
    // with an asterisk, do not add to them. A change to the subcircuit's structure has to change
    // these numbers too.
    EXPECT_EQ(Count(run.out, "^B"), 4);  // core, two junctions' constants, avalanche
    EXPECT_EQ(Count(run.out, "^D"), 6);  // two sensing diodes, two per junction
    EXPECT_EQ(Count(run.out, "^C"), 2);  // two junction charges
}

TEST(SpiceCommand, LibraryOfEveryStoredTransistorIntoAFile)
{
    const std::string file = ScratchFolder("out") + "/all.lib";
    // The file exists before the run, so the test covers replacing a library; the old text must be
    // gone afterwards, neither kept nor appended to.
    WriteFile(file, "an older library\n");
    const Outcome run = RunQimhost({"spice", "--all", "--out", file});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.empty());
    const std::string text = ReadFile(file);
    const size_t count = StoredNames().size();
    EXPECT_EQ(text.rfind("* QimTra transistors: " + std::to_string(count) + " model cards, each VBIC", 0), 0u) << text;
    EXPECT_EQ(Count(text, "^\\.model "), static_cast<int>(count));
    EXPECT_FALSE(Contains(text, "an older library"));
    // The scratch folder may hold nothing but the library, so a temporary file left over from
    // writing it would fail here.
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(file).parent_path()))
        EXPECT_EQ(e.path().filename(), "all.lib") << "left behind: " << e.path();
}

TEST(SpiceCommand, BadInputGivesAReasonAndWritesNothing)
{
    const std::string folder = ScratchFolder("bad");
    const std::string file = folder + "/model.lib";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message = "";  // what stderr says, where a row is about that
    } cases[] = {
        {{"spice", "999", "--out", file}, 2},                    // no such record
        {{"spice", "--out", file}, 2},                           // neither a record nor --all
        {{"spice", "1", "--all", "--out", file}, 2},             // both
        {{"spice", "1", "--temp", "-300", "--out", file}, 2},    // below 0 K
        {{"spice", "1", "--temp", "-273.15", "--out", file}, 2, "--temp must be above -273.15"},  // at 0 K
        {{"spice", "1", "--temp", "1000.5", "--out", file}, 2, "and at most 1000, not 1000.5"},
        {{"spice", "1", "--temp", "warm", "--out", file}, 2},    // not a number
        {{"spice", "1", "--out", folder + "/no/such/folder/model.lib"}, 2},  // cannot be written
        {{"spice", "1", "--out", folder}, 2},                    // a folder, not a file
        {{"spice", "1", "--model", "hicum", "--out", file}, 2},  // no such card
        {{"spice", "1", "--model", "gp", "--subckt", "--out", file}, 2},  // a card and a subcircuit
    };
    // Each row needs its exit status, an empty stdout and a reason on stderr. The target file is
    // checked after each row, so a file that does appear is reported with the command that wrote
    // it.
    for (const Case& c : cases) {
        const Outcome run = RunQimhost(c.args);
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        EXPECT_EQ(run.status, c.status) << line << "\n" << run.err;
        EXPECT_TRUE(run.out.empty()) << line;
        EXPECT_FALSE(run.err.empty()) << line;
        EXPECT_TRUE(Contains(run.err, c.message)) << line << "\n" << run.err;
        EXPECT_FALSE(fs::exists(file)) << line;
    }
    // Walks the whole folder once all rows have run. This also catches what the check on model.lib
    // cannot see: temporary files under other names, and folders created for the row whose path
    // does not exist.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        ADD_FAILURE() << "left behind: " << e.path();
}

// The counterpart of the refused temperatures above: 1000 is still accepted where 1000.5 is not,
// and -273.14 where -273.15 is not. The header must show the temperature just as it was typed.
TEST(SpiceCommand, TheEdgesOfTheTemperatureRangeAreExported)
{
    for (const char* t : {"1000", "-273.14"}) {
        const Outcome run = RunQimhost({"spice", "1", "--temp", t});
        EXPECT_EQ(run.status, 0) << t << "\n" << run.err;
        EXPECT_TRUE(Contains(run.out, std::string("fitted at ") + t + " °C")) << run.out;
    }
}

// The same bad record is treated in two ways. Asked for alone it is an error with status 2 and no
// file; in a library it is skipped, the run succeeds, and both stderr and a comment line in the
// library say so.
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
    // Exactly one card fewer than the stored transistors: the broken record is left out and the
    // others are still exported.
    EXPECT_EQ(Count(all.out, "^\\.model "), static_cast<int>(StoredNames().size()) - 1);
}

}  // namespace
}  // namespace spicetest

namespace spicetest {
namespace {

// Unlike the record that cannot be simulated, which gives status 2, a zero junction area gives
// status 1.
TEST(SpiceCommand, ARecordOfZeroAreaIsRefusedWithItsNameAndField)
{
    const std::vector<std::string> names = StoredNames();
    ASSERT_GE(names.size(), 3u);
    const std::string db = EditedDatabase([](std::string& xml) { SetRecord(xml, 3, "29", "0"); });
    // Covers both exported forms: --subckt asks for the subcircuit, and "--temp 25" without it
    // gives the default card. The value 25 is added below, as --temp needs one.
    for (const char* form : {"--subckt", "--temp"}) {
        const std::string file = ScratchFolder("zero-area") + "/model.lib";
        std::vector<std::string> args{"spice", "3", "--out", file, form};
        if (std::string(form) == "--temp")
            args.push_back("25");
        const Outcome one = RunQimhostOn(db, args);
        EXPECT_EQ(one.status, 1) << one.err;
        EXPECT_TRUE(Contains(one.err, "record 3 (" + names[2] + "): cannot be exported: field 29 S (junction area) is 0"))
            << one.err;
        EXPECT_TRUE(one.out.empty());
        EXPECT_FALSE(fs::exists(file));
    }
    const Outcome all = RunQimhostOn(db, {"spice", "--all"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_TRUE(Contains(all.out, "* left out: record 3 " + names[2] + ": cannot be exported: field 29 S")) << all.out;
    // A figure divided by the zero area could print as nan, so the library is searched for it as a
    // whole.
    EXPECT_FALSE(Contains(all.out, "nan")) << all.out;
    EXPECT_EQ(Count(all.out, "^\\.model "), static_cast<int>(names.size()) - 1);
}

// Subcircuit names as SPICE compares them: without case.
std::vector<std::string> FoldedNames(const std::string& library)
{
    std::vector<std::string> names;
    // Takes the word after .subckt at the start of a line. The space after the group is required,
    // so the name must be followed by the pin list.
    const std::regex model(R"(^\.subckt (\S+) )", std::regex::multiline);
    for (auto m = std::sregex_iterator(library.begin(), library.end(), model); m != std::sregex_iterator(); ++m) {
        std::string name = (*m)[1];
        // The parameter is unsigned char because std::toupper is undefined for negative values
        // other than EOF, which a plain char can give for bytes above 127.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        names.push_back(name);
    }
    return names;
}

// Stores awkward names, exports the library and checks the names that come out. In the second case
// the fifth record's X clashes with the second's, and X_5 is already taken by the first.
TEST(SpiceCommand, EveryNameInALibraryIsOneSpiceTellsApart)
{
    // Names equal but for case, a suffix that lands on a stored name, a
    // separator and comment characters, and a name of nothing SPICE takes.
    const std::vector<std::vector<std::string>> cases{
        {"X", "x"},
        {"X_5", "X", "Q", "q", "X"},
        {"a b", "a;b", "a*b", "a,b", "a=b"},
        {"QIMTRA_2", "\xc3\xa9"},
    };
    for (const std::vector<std::string>& given : cases) {
        // Renames records from the first on, as many as the case has names; the others keep their
        // sample names and must not clash either.
        const std::string db = EditedDatabase([&](std::string& xml) {
            for (size_t k = 0; k < given.size(); ++k)
                SetRecord(xml, static_cast<int>(k) + 1, "name", given[k]);
        });
        const Outcome all = RunQimhostOn(db, {"spice", "--all", "--subckt"});
        ASSERT_EQ(all.status, 0) << all.err;
        const std::vector<std::string> names = FoldedNames(all.out);
        // The edit only renames, so the unedited sample gives the expected count: no record may be
        // dropped to settle a clash.
        ASSERT_EQ(names.size(), StoredNames().size()) << all.out;
        // A set keeps one of each name, so its size equals the list's only if none repeats. X and
        // x both fold to X, so exporting them as stored would leave the set one short.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << all.out;
        for (const std::string& n : names)
            EXPECT_EQ(n.find_first_of(" \t,;=()*$'\"{}"), std::string::npos) << n;
    }
}

}  // namespace
}  // namespace spicetest
