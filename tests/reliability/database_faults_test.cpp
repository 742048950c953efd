// The stored-transistor file in every bad state a user's disk can hold, met by
// every export that reads it: the outcome is a defined failure with a report
// that names the file, outputs left as they were, and no crash (the sanitizer
// builds run the same tests to catch a read past a buffer).
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "contract/PluginExports.h"
#include "tests/reliability/PluginHost.h"

using namespace reltest;

namespace {

const std::u16string kCaptionOnly = u"PTransistor;";

// What each reading export gives on a file that yields no records: the caption
// alone, refusals, untouched outputs, and one or more reports naming the file.
void ExpectNothingReadable(PluginHost& host, const std::string& reason)
{
    SCOPED_TRACE(reason);
    EXPECT_EQ(Utf8(host.List()), Utf8(kCaptionOnly));
    std::vector<std::string> lines = host.TakeLines();
    EXPECT_TRUE(Contains(lines, "DBTrans.xml")) << Joined(lines);
    EXPECT_TRUE(Contains(lines, reason)) << Joined(lines);

    EXPECT_FALSE(host.Make(0));
    EXPECT_TRUE(host.BlockUnwritten());
    EXPECT_FALSE(host.TakeLines().empty());

    EXPECT_TRUE(host.Change(0));
    EXPECT_TRUE(host.BlockUnwritten());
    EXPECT_FALSE(host.TakeLines().empty());

    bool written = true;
    host.Info(0, &written);
    EXPECT_FALSE(written);
    EXPECT_FALSE(host.TakeLines().empty());

    EXPECT_EQ(host.Image(1), UnsetBitmap());
    EXPECT_EQ(host.Data(0), UnsetBitmap());
    EXPECT_FALSE(host.TakeLines().empty());

    const std::vector<std::u16string> printed = host.Print();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(Utf8(printed[0]), "Components QimTra: Transistor:");
    host.TakeLines();
}

void FreeBitmap(BitmapHandle bitmap)
{
    if (bitmap != nullptr && bitmap != UnsetBitmap())
        SupImage(&bitmap);
}

}  // namespace

TEST(DatabaseFaults, AFileThatCannotBeUsedIsReportedByEveryReader)
{
    struct Case {
        const char* what;
        std::string bytes;       // written as DBTrans.xml unless `folder`
        bool folder = false;     // a folder named DBTrans.xml instead
        bool missing = false;
        const char* reason;      // part of the database library's report
    };
    const Case cases[] = {
        {"missing", "", false, true, "No such file"},
        {"a folder", "", true, false, "not a regular file"},
        {"empty", "", false, false, "line 1"},
        {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false, false, "a NUL byte"},
        {"unclosed record", "<database version=\"1\">\n<record>\n</database>\n", false, false, "line 3"},
        {"other version", "<database version=\"99\"/>\n", false, false, "version"},
        {"not a database", "<transistors/>\n", false, false, "line 1"},
        {"number text", "<database version=\"1\"><record><name>X</name><text/><numbers>0: one</numbers>"
                        "</record></database>", false, false, "line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PluginHost host;
        if (c.folder)
            std::filesystem::create_directory(host.DatabaseFile());
        else if (!c.missing)
            host.WriteBytes(c.bytes);
        ExpectNothingReadable(host, c.reason);
    }
}

TEST(DatabaseFaults, AFileCutAtAnyByteGivesAllOrNothing)
{
    tabor::Database database;
    database.records.push_back(Stored("Q1"));
    database.records.push_back(Stored("\xD0\x9A\xD1\x82-2"));  // a cut may fall inside a character
    const std::string whole = tabor::SerializeDatabase(database);
    const size_t complete = whole.rfind("</database>") + std::string("</database>").size();
    PluginHost host;
    for (size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length) + " of " + std::to_string(whole.size()));
        host.WriteBytes(whole.substr(0, length));
        const std::u16string list = host.List();
        const bool made = host.Make(1);
        const std::vector<std::string> lines = host.TakeLines();
        if (length < complete) {
            ASSERT_EQ(Utf8(list), Utf8(kCaptionOnly));
            ASSERT_FALSE(made);
            ASSERT_TRUE(host.BlockUnwritten());
            ASSERT_TRUE(Contains(lines, "DBTrans.xml")) << Joined(lines);
        } else {
            ASSERT_EQ(Utf8(list), "PTransistor;IQ1;I\xD0\x9A\xD1\x82-2;");
            ASSERT_TRUE(made) << Joined(lines);
            ASSERT_EQ(host.Block()[29], 3.7e-08);
        }
    }
}

TEST(DatabaseFaults, RecordsWithTooFewFieldsAreRefusedByEveryReader)
{
    // The file's largest field count is 43, so only the record's own count can
    // tell that records 2 to 4 are short.
    std::vector<double> full = NpnNumbers();
    tabor::Database database;
    database.records.push_back(Stored("FULL", full));
    database.records.push_back(Stored("FIVE", {full.begin(), full.begin() + 5}));
    database.records.push_back(Stored("FORTYTWO", {full.begin(), full.begin() + 42}));
    database.records.push_back(Stored("NONE", {}));
    database.records.push_back(Stored("FORTYFOUR", [&] {
        std::vector<double> more = full;
        more.push_back(99.0);
        return more;
    }()));
    PluginHost host;
    host.WriteDatabase(database);
    EXPECT_EQ(Utf8(host.List()), "PTransistor;IFULL;IFIVE;IFORTYTWO;INONE;IFORTYFOUR;");

    struct Short {
        uint16_t numCompo;
        const char* count;
    };
    for (const Short& s : {Short{1, "5 numeric fields"}, Short{2, "42 numeric fields"}, Short{3, "0 numeric fields"}}) {
        SCOPED_TRACE(s.count);
        host.TakeLines();
        EXPECT_FALSE(host.Make(s.numCompo));
        EXPECT_TRUE(host.BlockUnwritten());
        EXPECT_TRUE(Contains(host.TakeLines(), s.count));

        EXPECT_TRUE(host.Change(s.numCompo));
        EXPECT_TRUE(host.BlockUnwritten());
        EXPECT_TRUE(Contains(host.TakeLines(), s.count));

        bool written = true;
        host.Info(s.numCompo, &written);
        EXPECT_FALSE(written);
        EXPECT_TRUE(Contains(host.TakeLines(), s.count));

        EXPECT_EQ(host.Image(s.numCompo + 1), UnsetBitmap());
        EXPECT_TRUE(Contains(host.TakeLines(), s.count));
        EXPECT_EQ(host.Data(s.numCompo), UnsetBitmap());
        EXPECT_TRUE(Contains(host.TakeLines(), s.count));
    }
    // The full records around them still serve; the 44th field is not used.
    for (uint16_t numCompo : {uint16_t{0}, uint16_t{4}}) {
        EXPECT_TRUE(host.Make(numCompo)) << Joined(host.TakeLines());
        for (int k = 0; k < 43; ++k)
            EXPECT_EQ(host.Block()[k], full[static_cast<size_t>(k)]) << "Dpt[" << k << "]";
        const BitmapHandle image = host.Image(numCompo + 1);
        EXPECT_NE(image, UnsetBitmap());
        FreeBitmap(image);
    }
}

TEST(DatabaseFaults, LongNamesAreCutWholeCharactersAndListedEverywhere)
{
    // 1,000-character names: Latin, Cyrillic, and one whose cut at 126 units
    // falls inside a character outside the basic plane.
    const std::u16string latin(1000, u'L');
    const std::u16string cyrillic(1000, u'\u0416');
    std::u16string astral(125, u'a');
    while (astral.size() < 1000)
        astral += u"\U0001F50C";
    tabor::Database database;
    for (const std::u16string& name : {latin, cyrillic, astral})
        database.records.push_back(tabor::Record{name, u"long", NpnNumbers()});
    PluginHost host;
    host.WriteDatabase(database);

    const std::u16string cutAstral = astral.substr(0, 125);  // no lone half of a pair
    const std::u16string expected = u"PTransistor;I" + latin.substr(0, 126) + u";I" + cyrillic.substr(0, 126) +
                                    u";I" + cutAstral + u";";
    EXPECT_EQ(Utf8(host.List()), Utf8(expected));
    const std::vector<std::u16string> printed = host.Print();
    ASSERT_EQ(printed.size(), 5u);
    EXPECT_EQ(printed[1], latin.substr(0, 126));
    EXPECT_EQ(printed[3], cutAstral);
    for (uint16_t k = 0; k < 3; ++k) {
        bool written = false;
        const std::u16string info = host.Info(k, &written);
        ASSERT_TRUE(written) << Joined(host.TakeLines());
        EXPECT_EQ(info.substr(0, 4), u"NPN ");
        EXPECT_EQ(info.find(u';'), 4 + (k == 2 ? 125u : 126u)) << Utf8(info);
        EXPECT_TRUE(host.Make(k));
    }
}

TEST(DatabaseFaults, TenThousandRecordsAreListedPlacedAndPrinted)
{
    tabor::Database database;
    for (int r = 1; r <= 10000; ++r) {
        std::vector<double> numbers = NpnNumbers();
        numbers[0] = r % 2 == 0 ? 2.0 : 1.0;
        numbers[29] = r * 1e-12;  // the junction area tells the records apart
        database.records.push_back(Stored("T" + std::to_string(r), numbers));
    }
    PluginHost host;
    host.WriteDatabase(database);

    std::u16string expected = u"PTransistor;";
    for (int r = 1; r <= 10000; ++r)
        expected += u"IT" + qimtest::Utf16(std::to_string(r)) + u";";
    EXPECT_EQ(host.List(), expected);
    for (uint16_t numCompo : {uint16_t{0}, uint16_t{4999}, uint16_t{9999}}) {
        ASSERT_TRUE(host.Make(numCompo)) << Joined(host.TakeLines());
        EXPECT_EQ(host.Block()[29], (numCompo + 1) * 1e-12);
        EXPECT_EQ(host.Block()[0], (numCompo + 1) % 2 == 0 ? 2.0 : 1.0);
    }
    EXPECT_FALSE(host.Make(10000));
    EXPECT_TRUE(Contains(host.TakeLines(), "record 10001"));

    // Every print line loads the whole file: a few lines are enough.
    bool fin = true;
    EXPECT_EQ(host.PrintLine(1, &fin), u"T1");
    EXPECT_FALSE(fin);
    EXPECT_EQ(host.PrintLine(10000, &fin), u"T10000");
    EXPECT_EQ(host.PrintLine(10001, &fin).substr(0, 6), u"QimTra");
    EXPECT_FALSE(fin);
    host.PrintLine(10002, &fin);
    EXPECT_TRUE(fin);
}
