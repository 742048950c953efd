// Reading datasheets: what a good file gives, and the clear refusal of each
// kind of bad input with the place it stands.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "fit/Datasheet.h"
#include "tests/fit/SampleRecords.h"
#include "tests/support/TemporaryFolder.h"

using namespace qimfit;

namespace {

const char* const kGood = R"(# a comment
type = "PNP"
name = "Q1"
text = "a part"

[[hfe]]
ic = 10e-3
vce = 5
min = 100
typ = 200
max = 400

[bvceo]
min = 40

[[icbo]]
vcb = 30
temperature = -40
max = 1e-9

[ratings]
ic_max = 0.2
tj_max = 150
)";

// Walks through kGood from top to bottom. Numbers are compared for equality, without a tolerance:
// the parser must give the same double as the C++ literal.
TEST(Datasheet, ReadsTypePointsConditionsLimitsAndRatings)
{
    const DatasheetRead read = ParseDatasheet(kGood, "q1.toml");
    // The checks below go through read.datasheet, so a refused sheet must end the test here, with
    // the parser's error as the reason.
    ASSERT_TRUE(read.datasheet) << read.error;
    const Datasheet& d = *read.datasheet;
    EXPECT_EQ(d.polarity, Polarity::Pnp);
    EXPECT_EQ(d.name, "Q1");
    EXPECT_EQ(d.text, "a part");
    ASSERT_EQ(d.points.size(), 3u);
    EXPECT_EQ(d.points[0].kind, PointKind::Hfe);  // the file's order
    EXPECT_EQ(d.points[0].ic, 10e-3);
    EXPECT_EQ(d.points[0].vce, 5.0);
    EXPECT_EQ(d.points[0].limits.min, 100.0);
    EXPECT_EQ(d.points[0].limits.typ, 200.0);
    EXPECT_EQ(d.points[0].limits.max, 400.0);
    // The point keeps the line of its [[hfe]] header, not that of its first key.
    EXPECT_EQ(d.points[0].line, 6);
    EXPECT_EQ(d.points[1].kind, PointKind::BVceo);
    EXPECT_EQ(d.points[1].ic, 1e-3);  // the default test current
    // The sheet gives only a min for bvceo. A limit that is left out must stay unset and not take
    // a value from elsewhere.
    EXPECT_FALSE(d.points[1].limits.max);
    EXPECT_EQ(d.points[2].kind, PointKind::Icbo);
    // A negative temperature is valid, while a negative current is refused below.
    EXPECT_EQ(d.points[2].temperature_degC, -40.0);
    EXPECT_EQ(d.ratings.icMax_A, 0.2);
    EXPECT_EQ(d.ratings.tjMax_degC, 150.0);
    // pd is not among the ratings of kGood, so it stays unset like a missing limit.
    EXPECT_FALSE(d.ratings.pd_W);
}

// Ties the name inside each file to its file name: BC547B.toml must say name = "BC547B". The fit
// command's tests rely on this when they look for a record by its part.
TEST(Datasheet, EveryExampleOfTheSamplePartsReads)
{
    for (const char* part : {"2N2222A", "BC547B", "2N3904", "2N2907A", "BC557B", "2N3906", "2N3055", "MJE13005",
                             "BD139", "BD140"}) {
        const DatasheetRead read = ReadDatasheet(fittest::SampleDatasheetPath(part));
        ASSERT_TRUE(read.datasheet) << read.error;
        EXPECT_EQ(read.datasheet->name, part);
    }
}

// One refused input. The text is a whole datasheet, and the short description in `what` also
// becomes the test's name.
struct BadInput {
    const char* what;
    const char* text;
    const char* message;  // what the refusal must contain, its place included
};

class DatasheetRefusal : public ::testing::TestWithParam<BadInput> {};

// The message is searched for anywhere in the error, so a case may give just the part that
// matters. A case whose expected text has no "bad.toml:" prefix does not check the place.
TEST_P(DatasheetRefusal, NamesTheFaultAndWhereItStands)
{
    const DatasheetRead read = ParseDatasheet(GetParam().text, "bad.toml");
    EXPECT_FALSE(read.datasheet);
    EXPECT_NE(read.error.find(GetParam().message), std::string::npos) << read.error;
}

INSTANTIATE_TEST_SUITE_P(
    BadInputs, DatasheetRefusal,
    ::testing::Values(
        BadInput{"malformed", "type = \"NPN\"\n[[hfe]]\nic = = 1\n", "bad.toml:3:6: Error while parsing value"},
        BadInput{"unknown key", "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = 50\ngain = 3\n",
                 "bad.toml:6:1: unknown key \"gain\" in hfe"},
        BadInput{"unknown top-level key", "type = \"NPN\"\nvoltage = 3\n", "bad.toml:2:1: unknown key \"voltage\""},
        BadInput{"negative current", "type = \"NPN\"\n[[hfe]]\nic = -1e-3\nvce = 5\nmin = 50\n",
                 "bad.toml:3:6: \"ic\" = -0.001 is negative"},
        BadInput{"zero voltage", "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = 0\nmin = 50\n", "bad.toml:4:7: \"vce\" = 0 is zero"},
        BadInput{"point given twice",
                 "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = 50\n[[hfe]]\nic = 1e-3\nvce = 5\nmax = 90\n",
                 "bad.toml:6: hFE at Ic=1mA Vce=5V is given twice (first on line 2)"},
        BadInput{"other type", "type = \"FET\"\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = 50\n",
                 "bad.toml:1:8: type \"FET\" is neither NPN nor PNP"},
        BadInput{"no type", "[[hfe]]\nic = 1e-3\nvce = 5\nmin = 50\n", "the type is missing"},
        BadInput{"no hFE point", "type = \"NPN\"\n[bvceo]\nmin = 40\n", "no hFE point"},
        BadInput{"no limit", "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = 5\n", "bad.toml:2:1: hfe point without min, typ or max"},
        BadInput{"missing condition", "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nmin = 50\n", "hfe point without \"vce\""},
        BadInput{"limits out of order", "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = 50\nmax = 40\n",
                 "not min <= typ <= max"},
        BadInput{"text for a number", "type = \"NPN\"\n[[hfe]]\nic = \"1mA\"\nvce = 5\nmin = 50\n",
                 "bad.toml:3:6: \"ic\" must be a number"},
        BadInput{"temperature below absolute zero",
                 "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = 50\n[[icbo]]\nvcb = 5\ntemperature = -300\nmax = 1e-9\n",
                 "bad.toml:8:15: \"temperature\" = -300 degC lies outside"},
        BadInput{"temperature at absolute zero",
                 "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = 50\n[[icbo]]\nvcb = 5\ntemperature = -273.15\nmax = 1e-9\n",
                 "bad.toml:8:15: \"temperature\" = -273.15 degC lies outside -273.15 to 1000 degC"},
        BadInput{"temperature above 1000 degC",
                 "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = 50\n[[icbo]]\nvcb = 5\ntemperature = 1000.5\nmax = 1e-9\n",
                 "bad.toml:8:15: \"temperature\" = 1000.5 degC lies outside"},
        BadInput{"unknown rating", "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = 50\n[ratings]\nicmax = 1\n",
                 "bad.toml:7:1: unknown key \"icmax\" in ratings"},
        BadInput{"key given twice", "type = \"NPN\"\ntype = \"PNP\"\n", "bad.toml:2:"},
        // Numbers the fit cannot compute with exactly, refused where they stand.
        BadInput{"integer above 2^53", "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = 50\n[ratings]\nvceo = 9007199254740993\n",
                 "bad.toml:7:8: \"vceo\" = 9007199254740993 cannot be held exactly as a number"},
        BadInput{"integer below -2^53", "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = 50\n[[icbo]]\nvcb = 5\ntemperature = -9007199254740993\nmax = 1e-9\n",
                 "bad.toml:8:15: \"temperature\" = -9007199254740993 cannot be held exactly"},
        BadInput{"subnormal current", "type = \"NPN\"\n[[hfe]]\nic = 1e-310\nvce = 5\nmin = 50\n",
                 "bad.toml:3:6: \"ic\" = 1e-310 is below the smallest normal number"},
        BadInput{"infinite voltage", "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = inf\nmin = 50\n",
                 "bad.toml:4:7: \"vce\" must be a finite number"},
        BadInput{"not a number", "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = nan\n",
                 "bad.toml:5:7: \"min\" must be a finite number"},
        // Ratings checked against physics and against what the bench can draw.
        BadInput{"tj_max at the ambient", "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = 50\n[ratings]\npd = 0.5\ntj_max = 20\n",
                 "bad.toml:8:10: \"tj_max\" = 20 degC must lie above the ambient of 25 degC"},
        BadInput{"ic_max that gives no curve", "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = 50\n[ratings]\nic_max = 1e300\n",
                 "bad.toml:7:10: \"ic_max\" = 1e+300 A is above 1000 A"},
        BadInput{"vceo above vcbo", "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = 50\n[ratings]\nvceo = 60\nvcbo = 40\n",
                 "bad.toml:7:8: \"vceo\" = 60 V is above \"vcbo\" = 40 V"},
        // Characters the TOML parser once met with undefined behaviour: a plain refusal.
        BadInput{"a letter after the equals sign", "x = \u03de\n", "bad.toml:1:5: "},
        BadInput{"a quoted key with a degree sign", "type = \"NPN\"\n\"\u00b0C\" = 1\n",
                 "bad.toml:2:1: unknown key \"\u00b0C\""},
        BadInput{"an ideographic comma after a value", "x = 1\u3001\n", "bad.toml:1:6: "},
        BadInput{"a private-use character", "# \ue000\n", "bad.toml:1:3: a private-use character"}),
    [](const ::testing::TestParamInfo<BadInput>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "integer
        // above 2^53" becomes integer_above_2_53. Two descriptions must still differ after this
        // replacement, as test names have to be unique.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        // The cast in the loop above matters for bytes over 127: isalnum is undefined for negative
        // values, and char may be signed.
        return name;
    });

// The counterpart of the refusals at -273.15 and 1000.5: the lower bound is excluded and the upper
// bound 1000 is included.
TEST(Datasheet, TemperaturesAtTheEdgesOfTheRangeAreRead)
{
    for (double t : {-273.14, 1000.0}) {
        // to_string writes six decimals, so -273.14 becomes -273.140000, which reads back as the
        // same double. A value with more decimals would be rounded and fail the comparison.
        const std::string text = "type = \"NPN\"\n[[hfe]]\nic = 1e-3\nvce = 5\nmin = 50\n[[icbo]]\nvcb = 5\ntemperature = " +
                                 std::to_string(t) + "\nmax = 1e-9\n";
        const DatasheetRead read = ParseDatasheet(text, "edge.toml");
        ASSERT_TRUE(read.datasheet) << read.error;
        // Index 1 is the icbo point, after the hfe point that the sheet needs in order to be
        // accepted.
        EXPECT_EQ(read.datasheet->points.at(1).temperature_degC, t);
    }
}

TEST(Datasheet, AFileThatCannotBeReadIsNamedWithItsReason)
{
    const DatasheetRead read = ReadDatasheet("/nonexistent/part.toml");
    EXPECT_FALSE(read.datasheet);
    // rfind with position 0 tests that the error starts with this text. What follows is the
    // reason, which is left open.
    EXPECT_EQ(read.error.rfind("/nonexistent/part.toml: cannot be read: ", 0), 0u) << read.error;
}

// Only a regular file is read, and only up to its limit: a FIFO no one writes
// to is refused at once instead of holding the fit, /dev/zero instead of
// filling the memory.
TEST(Datasheet, WhatIsNoRegularFileOrTooLargeIsRefusedAtOnce)
{
    const std::string folder = qimtest::MakeTemporaryFolder("qim-datasheet");
    const std::string fifo = folder + "/fifo.toml", large = folder + "/large.toml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The padding continues a comment line after kGood, so the text is still valid TOML and size
    // is the one reason to refuse it. The file exceeds the limit by exactly the length of kGood.
    // The temporary stream is closed at the end of this statement, before the file is read.
    std::ofstream(large, std::ios::binary) << kGood << std::string(DatasheetSizeLimit, '#');
    const struct {
        std::string path, message;
    } cases[] = {
        {fifo, fifo + ": is a FIFO, not a regular file"},
        {"/dev/zero", "/dev/zero: is a character device, not a regular file"},
        {folder, folder + ": is a folder, not a regular file"},
        {large, large + ": is " + std::to_string(std::strlen(kGood) + DatasheetSizeLimit) +
                    " bytes, more than the limit of 1 MiB"},
    };
    // The error must begin with the path as it was given, followed by the kind of file found.
    for (const auto& c : cases) {
        const DatasheetRead read = ReadDatasheet(c.path);
        EXPECT_FALSE(read.datasheet) << c.path;
        EXPECT_EQ(read.error.rfind(c.message, 0), 0u) << read.error;
    }
    std::filesystem::remove_all(folder);
}

// Whole numbers up to 2^53 are exact and read; texts keep every character,
// those the parser is handed in another form included.
TEST(Datasheet, ExactNumbersAndTextsOfAnyScriptAreRead)
{
    // The largest limit here is 2^53 itself; one more, 9007199254740993, is in the refused list
    // because a double cannot hold it. The new table follows [ratings], and its point becomes the
    // last one.
    const std::string text = std::string(kGood) + "[[vbe_on]]\nic = 1e-3\nvce = 5\nmax = 9007199254740992\n";
    std::string named = text;
    // The counts 11 and 15 are the lengths of the texts being replaced, quotes included. They must
    // change together with the name and text lines of kGood.
    named.replace(named.find("name = \"Q1\""), 11, "name = \"Q\u00b0\u03a9\u3001\ufb30\"");
    // A backslash at the end of a line in a multi-line TOML string removes the line break and the
    // blanks that follow. The space before the backslash stays, so the text reads as one line with
    // a single space.
    named.replace(named.find("text = \"a part\""), 15, "text = \"\"\"\u00b5A \\\n  \u00e9\"\"\"");
    const DatasheetRead read = ParseDatasheet(named, "q1.toml");
    ASSERT_TRUE(read.datasheet) << read.error;
    EXPECT_EQ(read.datasheet->points.back().limits.max, 9007199254740992.0);
    EXPECT_EQ(read.datasheet->name, "Q\u00b0\u03a9\u3001\ufb30");
    EXPECT_EQ(read.datasheet->text, "\u00b5A \u00e9");
}

TEST(Datasheet, MoreThanAThousandPointsAreRefused)
{
    // Each point has its own current, from 1e-6 to 1001e-6 A, so the check for repeated points
    // cannot refuse the sheet first. 1001 is the smallest count above the limit.
    std::string text = "type = \"NPN\"\n";
    for (int k = 1; k <= 1001; ++k)
        text += "[[hfe]]\nic = " + std::to_string(k) + "e-6\nvce = 5\nmin = 50\n";
    const DatasheetRead read = ParseDatasheet(text, "many.toml");
    EXPECT_FALSE(read.datasheet);
    // The whole message is compared: it names the file and the count, but no line, since the fault
    // belongs to no single point.
    EXPECT_EQ(read.error, "many.toml: 1001 points: a datasheet gives at most 1000");
}

}  // namespace
