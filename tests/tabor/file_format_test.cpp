// The XML file: what it reads, what it refuses and with which message, and that what it
// writes reads back exactly.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "family/tabor/Database.h"
#include "family/tabor/TaborApi.h"
#include "tests/tabor/TaborTestSupport.h"

using namespace tabortest;

namespace {

// Checks the tabor XML format in both directions. Most tests build a database or a text in memory,
// pass it through tabor::SerializeDatabase or the Parse helper, and compare the records, or the
// refusal message with its line and column. Document supplies the fixed header that the expected
// line numbers rest on. Two tests go through a scratch file and tabor::LoadDB instead; the
// database loaded that way is reached without a handle, so it is state shared by the calls that
// follow. A refused input has to leave no records behind, whichever way it was read.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Values whose text form is easy to get wrong.
std::vector<double> AwkwardNumbers()
{
    // Both zeros and both signs of infinity and NaN are listed because a text form easily loses
    // the sign. nextafter(1.0, 2.0) is 1 + 2^-52 and needs 17 significant digits to read back.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the stored value is the
    // neighbour 9007199254740992.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.1,
                                  1.0 / 3.0,
                                  4.7e21,
                                  1.12,
                                  1.6e-19,
                                  std::numeric_limits<double>::denorm_min(),
                                  -std::numeric_limits<double>::denorm_min(),
                                  2.5e-310,  // subnormal
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  std::nextafter(1.0, 2.0),
                                  9007199254740993.0,
                                  kInf,
                                  -kInf,
                                  kNaN,
                                  -kNaN};
    // And arbitrary bit patterns across the whole range.
    std::mt19937_64 random(12345);
    // The generator has a fixed seed and an output sequence set by the C++ standard, so a failing
    // index means the same number on the next run.
    for (int k = 0; k < 2000; ++k) {
        uint64_t bits = random();
        double value = 0;
        // Copying the bytes reinterprets the 64 bits as a double; a cast of the value would
        // convert the integer and give only large positive whole numbers.
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
    }
    return values;
}

// Compares bit patterns because == takes 0.0 and -0.0 as equal and would miss a lost sign. The
// index only labels the failure.
void ExpectSameNumber(double expected, double actual, size_t index)
{
    // A NaN differs from itself under ==, and the random patterns may hold NaNs with arbitrary
    // payload bits. Only being NaN and the sign are required to survive, not the payload.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << "field " << index;
        EXPECT_EQ(std::signbit(expected), std::signbit(actual)) << "field " << index;
    } else {
        EXPECT_EQ(Bits(expected), Bits(actual)) << "field " << index << ": " << expected << " read as " << actual;
    }
}

std::string Document(const std::string& records, const std::string& version = "1")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<database version=\"" + version + "\">\n" + records +
           "</database>\n";
}

// The fixed name "test.xml" is what the refusal messages start with, in quotes; the tests that
// check the start of a message depend on it.
bool Parse(const std::string& bytes, tabor::Database* out, std::string* error)
{
    return tabor::ParseDatabase(bytes, "test.xml", out, error);
}

}  // namespace

TEST(FileFormat, NumbersReadBackBitForBit)
{
    tabor::Database database;
    database.records.push_back({u"awkward", u"numbers", AwkwardNumbers()});
    const std::string text = tabor::SerializeDatabase(database);

    tabor::Database loaded;
    std::string error;
    ASSERT_TRUE(Parse(text, &loaded, &error)) << error;
    ASSERT_EQ(loaded.records.size(), 1u);
    const auto& expected = database.records[0].numbers;
    const auto& actual = loaded.records[0].numbers;
    // Has to stop the test on a mismatch, since the loop below indexes both vectors by the
    // expected size.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
        ExpectSameNumber(expected[k], actual[k], k);
}

// Uses one text twice: first with the entry "0x1", which must be refused with its position, then
// with that entry replaced by "16", which must load. The two passes differ in nothing else, so the
// refusal can only come from that entry.
TEST(FileFormat, ReadsTheDocumentedLayout)
{
    // Written by hand the way a person would: a comment, escapes, a plus sign, an
    // upper-case exponent, two fields on one line, no space after a colon, a record
    // without description or numbers; and the same with Windows line ends.
    const std::string text = Document(
        "  <!-- a comment -->\n"
        "  <record>\n"
        "    <name>Q1 &amp; Q2</name>\n"
        "    <text>NPN &lt;test&gt;</text>\n"
        "    <numbers>\n"
        "      0: 1   1: +2.5E-3\n"
        "      2:-inf\n"
        "      3: 0x1\n"
        "    </numbers>\n"
        "  </record>\n"
        "  <record><name>second</name></record>\n"
        "  <record><name><![CDATA[third <b>]]></name><numbers>0: nan</numbers></record>\n");
    // Each "\n" becomes "\r\n" and other characters are copied unchanged, so the two variants have
    // the same number of lines.
    std::string crlf;
    for (const char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& variant : {text, crlf}) {
        tabor::Database loaded;
        std::string error;
        // "0x1" is not a decimal number: the file is refused at that entry.
        EXPECT_FALSE(Parse(variant, &loaded, &error));
        EXPECT_NE(error.find("line 10, column 7: record 1: field 3: \"0x1\" is not a number"), std::string::npos)
            << error;
        std::string fixed = variant;
        fixed.replace(fixed.find("0x1"), 3, "16");
        ASSERT_TRUE(Parse(fixed, &loaded, &error)) << error;
        ASSERT_EQ(loaded.records.size(), 3u);
        EXPECT_EQ(U8(loaded.records[0].name), "Q1 & Q2");
        EXPECT_EQ(U8(loaded.records[0].text), "NPN <test>");
        // Whole vectors can be compared with == here because this record holds no NaN; the NaN of
        // the third record needs isnan below.
        EXPECT_EQ(loaded.records[0].numbers, (std::vector<double>{1.0, 2.5e-3, -kInf, 16.0}));
        EXPECT_EQ(U8(loaded.records[1].name), "second");
        // A missing <text> reads as an empty string and missing <numbers> as an empty vector;
        // neither is an error.
        EXPECT_EQ(loaded.records[1].text, u"");
        EXPECT_TRUE(loaded.records[1].numbers.empty());
        EXPECT_EQ(U8(loaded.records[2].name), "third <b>");
        ASSERT_EQ(loaded.records[2].numbers.size(), 1u);
        EXPECT_TRUE(std::isnan(loaded.records[2].numbers[0]));
        // The records hold 4, 0 and 1 numbers, and the count for the database is the largest of
        // them.
        EXPECT_EQ(loaded.FieldCount(), 4u);
    }
}

TEST(FileFormat, TextsReadBackExactly)
{
    // The blank-only and empty names guard against trimming and against dropping an element
    // without content. XML line-end handling turns a raw carriage return into a line feed, so "\r"
    // survives only if it is written as a character reference.
    const std::vector<std::string> names = {
        "\xD8\xAA\xD8\xB1\xD8\xA7\xD9\x86\xD8\xB2\xD8\xB3\xD8\xAA\xD9\x88\xD8\xB1",  // Arabic
        "\xE6\x99\xB6\xE4\xBD\x93\xE7\xAE\xA1",                                      // CJK
        "\xD0\xA2\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB7\xD0\xB8\xD1\x81\xD1\x82\xD0\xBE\xD1\x80",  // Cyrillic
        "\xF0\x9D\x9B\xBD gain",                                                     // outside the BMP
        "  spaces kept  ",
        "a & b < c > d \" ' ;",
        "line\nbreak\rreturn\ttab",
        "   ",
        "",
        std::string(1000, 'x'),
    };
    // Each text is its name with "2: " in front, so a name and text swapped on the way would show.
    // The prefix also looks like a numbers entry and must still be taken as plain text.
    tabor::Database database;
    for (const std::string& name : names)
        database.records.push_back({U16(name), U16("2: " + name), {1.0}});
    tabor::Database loaded;
    std::string error;
    ASSERT_TRUE(Parse(tabor::SerializeDatabase(database), &loaded, &error)) << error;
    ASSERT_EQ(loaded.records.size(), names.size());
    for (size_t r = 0; r < names.size(); ++r) {
        EXPECT_EQ(U8(loaded.records[r].name), names[r]) << "record " << r + 1;
        EXPECT_EQ(U8(loaded.records[r].text), "2: " + names[r]) << "record " << r + 1;
    }
}

// What the bad bytes turn into is left open; required is that no U+0000 appears, that the
// characters around them survive, and that the result is stable over a save. The literal is split
// before "b" and "c" because both are hex digits and would otherwise be read as part of the
// escape.
TEST(FileFormat, MalformedUtf8NeverBecomesATerminator)
{
    // "\xC0\x80" is an over-long encoding of U+0000; "\xFF" is no UTF-8 at all.
    const std::string text = Document("  <record><name>a\xC0\x80" "b\xFF" "c</name></record>\n");
    tabor::Database loaded;
    std::string error;
    ASSERT_TRUE(Parse(text, &loaded, &error)) << error;
    ASSERT_EQ(loaded.records.size(), 1u);
    const std::u16string name = loaded.records[0].name;
    // The library hands texts out as char16_t buffers that callers read up to the terminator, so a
    // U+0000 inside a name would cut it short there.
    EXPECT_EQ(name.find(u'\0'), std::u16string::npos);
    EXPECT_EQ(name.front(), u'a');
    EXPECT_EQ(name.back(), u'c');
    // Whatever replaced the bad bytes must itself be writable and readable, so a second round trip
    // has to give the identical string.
    tabor::Database again;
    ASSERT_TRUE(Parse(tabor::SerializeDatabase(loaded), &again, &error)) << error;
    ASSERT_EQ(again.records.size(), 1u);
    EXPECT_EQ(again.records[0].name, name);
}

TEST(FileFormat, RecordsKeepFileOrderAndTheirOwnFieldCounts)
{
    tabor::Database database = MakeDatabase(5, 4);
    // Record 3 shrinks to 2 numbers and record 4 grows to 7, the three new ones being 0.5, while
    // the others keep 4. A reader that padded or cut records to a common length would fail the
    // comparison below.
    database.records[2].numbers.resize(2);
    database.records[3].numbers.resize(7, 0.5);
    tabor::Database loaded;
    std::string error;
    ASSERT_TRUE(Parse(tabor::SerializeDatabase(database), &loaded, &error)) << error;
    ASSERT_EQ(loaded.records.size(), 5u);
    for (size_t r = 0; r < 5; ++r) {
        EXPECT_EQ(U8(loaded.records[r].name), "T" + std::to_string(r + 1));
        EXPECT_EQ(loaded.records[r].numbers, database.records[r].numbers);
    }
    EXPECT_EQ(loaded.FieldCount(), 7u);
}

TEST(FileFormat, PositionsCountLinesAndCharacters)
{
    const std::string text = "ab\n\xD0\xA2\xD1\x80x\nz";
    struct Case {
        size_t offset, line, column;
    } cases[] = {{0, 1, 1}, {2, 1, 3}, {3, 2, 1}, {5, 2, 2}, {7, 2, 3}, {8, 2, 4}, {9, 3, 1}, {99, 3, 2}};
    for (const Case& c : cases) {
        const tabor::TextPosition where = tabor::PositionOf(text, c.offset);
        EXPECT_EQ(where.line, c.line) << "offset " << c.offset;
        EXPECT_EQ(where.column, c.column) << "offset " << c.offset;
    }
}

// Each case has one fault and the piece of message that must name it. For elements the column is
// that of the name, one past the "<", so "  <entry/>" gives column 4. Some cases fix rules that
// are easy to loosen by accident: a value must stand on the line of its index, 1e999 is refused
// and not read as infinity, and an index too large for 32 bits counts as a malformed entry.
TEST(FileFormat, RefusedFilesNameTheFaultAndItsPlace)
{
    struct Case {
        const char* what;
        std::string text;
        std::string fragment;  // expected in the message after the file name
    };
    const std::string record = "  <record><name>A</name><numbers>0: 1</numbers></record>\n";
    // Line 4 is "    <name>Тр</nam>": the parser stops at the end tag's name, the 15th character.
    const Case cases[] = {
        {"end tag mismatch",
         "<?xml version=\"1.0\"?>\n<database version=\"1\">\n  <record>\n    <name>\xD0\xA2\xD1\x80</nam>\n"
         "  </record>\n</database>\n",
         "line 4, column 15: Start-end tags mismatch"},
        {"unknown version", Document(record, "2"), "line 2, column 2: unknown file version \"2\""},
        {"no version", "<database>\n" + record + "</database>\n", "line 1, column 2: the <database> element has no version"},
        {"wrong root", "<transistors version=\"1\">\n</transistors>\n", "line 1, column 2: the root element is <transistors>"},
        // The entry "1: 1,5" starts at column 7 of line 6.
        {"not a number", Document("  <record>\n    <numbers>\n      0: 1\n      1: 1,5\n    </numbers>\n  </record>\n"),
         "line 6, column 7: record 1: field 1: \"1,5\" is not a number"},
        {"empty number", Document("  <record><numbers>0:</numbers></record>\n"), "record 1: field 0: \"\" is not a number"},
        {"value on the next line", Document("  <record><numbers>0:\n1</numbers></record>\n"), "field 0: \"\" is not a number"},
        {"number out of range", Document("  <record><numbers>0: 1e999</numbers></record>\n"), "field 0: \"1e999\" is not a number"},
        {"number with a unit", Document("  <record><numbers>0: 5V</numbers></record>\n"), "field 0: \"5V\" is not a number"},
        // "  <record><numbers>" is 19 characters; the entry "2: 1" starts 5 characters into the text.
        {"field index gap", Document("  <record><numbers>0: 1 2: 1</numbers></record>\n"),
         "line 3, column 25: record 1: field index 2 where 1 was expected"},
        {"repeated field index", Document("  <record><numbers>0: 1 1: 2 1: 3</numbers></record>\n"),
         "line 3, column 30: record 1: field index 1 where 2 was expected"},
        {"backward field index", Document("  <record><numbers>0: 1 1: 2 0: 3</numbers></record>\n"),
         "line 3, column 30: record 1: field index 0 where 2 was expected"},
        {"field without index", Document(record + "  <record><numbers>1.5</numbers></record>\n"),
         "line 4, column 20: record 2: expected \"0: value\", found \"1.5\""},
        {"index without colon", Document("  <record><numbers>0 1</numbers></record>\n"), "expected \"0: value\", found \"0\""},
        {"huge index", Document("  <record><numbers>12345678901: 1</numbers></record>\n"), "expected \"0: value\""},
        {"element among the numbers", Document("  <record><numbers><f>1</f></numbers></record>\n"),
         "record 1: <numbers> may hold only text"},
        {"element in a name", Document("  <record><name>a<b/></name></record>\n"), "record 1: <name> may hold only text"},
        {"unknown element", Document("  <record><gain>1</gain></record>\n"), "record 1: unknown element <gain>"},
        {"second name", Document("  <record><name>a</name><name>b</name></record>\n"), "record 1: second <name> element"},
        {"second numbers", Document("  <record><numbers/><numbers/></record>\n"), "record 1: second <numbers> element"},
        {"stray text", Document("  <record>junk<numbers>0: 1</numbers></record>\n"), "record 1: unexpected text"},
        {"unknown record element", Document("  <entry/>\n"), "line 3, column 4: unknown element <entry>"},
        {"text between records", Document(record + "  junk\n"), "unexpected text between records"},
        {"second root", Document(record) + "<database version=\"1\"/>\n", "content after the end of the <database>"},
        {"empty file", "", "line 1, column 1: no <database> element"},
    };
    for (const Case& c : cases) {
        tabor::Database loaded;
        // Starts with three records so that the emptiness check below proves that a failed parse
        // clears its output, and not merely that it added nothing.
        loaded.records.resize(3);
        std::string error;
        EXPECT_FALSE(Parse(c.text, &loaded, &error)) << c.what;
        EXPECT_TRUE(loaded.records.empty()) << c.what;
        // rfind with start position 0 can only match at the very beginning, so this checks that
        // the message opens with the quoted file name.
        EXPECT_EQ(error.rfind("\"test.xml\" ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.what << ": " << error;
    }
}

TEST(FileFormat, EmptyDatabaseIsValid)
{
    tabor::Database loaded;
    std::string error;
    ASSERT_TRUE(Parse(Document(""), &loaded, &error)) << error;
    EXPECT_TRUE(loaded.records.empty());
    EXPECT_EQ(loaded.FieldCount(), 0u);
    // Parses into the same object again, this time a self-closed root without an XML declaration,
    // which is optional.
    ASSERT_TRUE(Parse("<database version=\"1\"/>", &loaded, &error)) << error;
    EXPECT_TRUE(loaded.records.empty());
}

TEST(FileFormat, TruncatedFileNeverGivesPartOfTheDatabase)
{
    tabor::Database database = MakeDatabase(2, 3);
    database.records[1].name = U16("\xD0\xA2\xD1\x80");  // a cut may fall inside a character
    const std::string text = tabor::SerializeDatabase(database);
    // The offset just past the closing root tag. A shorter cut loses part of the document and must
    // fail; from here on only what follows the root element is missing, and the file must load in
    // full.
    const size_t complete = text.rfind("</database>") + std::string("</database>").size();
    for (size_t length = 0; length < text.size(); ++length) {
        tabor::Database loaded;
        std::string error;
        const bool ok = Parse(text.substr(0, length), &loaded, &error);
        if (length < complete) {
            EXPECT_FALSE(ok) << "cut at " << length;
            // A cut behind the first </record> leaves one whole record in the text, and even that
            // must not be handed out.
            EXPECT_TRUE(loaded.records.empty()) << "cut at " << length;
            EXPECT_FALSE(error.empty()) << "cut at " << length;
        } else {
            EXPECT_TRUE(ok) << "cut at " << length << ": " << error;
            EXPECT_EQ(loaded.records.size(), 2u);
        }
    }
}

TEST(FileFormat, TruncatedFileThroughLoadDB)
{
    ScratchFolder folder;
    const std::string text = tabor::SerializeDatabase(MakeDatabase(2, 43));
    const std::string path = folder.File("cut.xml");
    const std::u16string name = U16(path);
    // Every cut up to the end of the root element; the library holds nothing afterwards.
    const size_t complete = text.rfind("</database>") + 11;
    // A step of 7 keeps down the number of files written; cuts at every single byte are covered in
    // memory by the test above.
    for (size_t length = 0; length < complete; length += 7) {
        WriteFile(path, text.substr(0, length));
        // The -1 shows that LoadDB itself writes the 0 on failure, and does not just leave the
        // caller's variable alone.
        int32_t fields = -1;
        EXPECT_EQ(tabor::LoadDB(name.c_str(), &fields), 0) << "cut at " << length;
        EXPECT_EQ(fields, 0);
        EXPECT_NE(LastError().find(path), std::string::npos) << "cut at " << length;
        double number = 0;
        // Record 1 is the first valid number once a database is loaded, so its refusal shows that
        // no part of the cut file stayed in the library.
        EXPECT_FALSE(tabor::ReadNumDB(1, &number, 0));
    }
}

TEST(FileFormat, LargeDatabaseLoads)
{
    // 10,000 records of 43 fields, some with names of 1,000 characters.
    tabor::Database database = MakeDatabase(10000, 43);
    // Indexes 0, 997, 1994 and so on up to 9970 get long names. Record numbers count from 1, so
    // record 998 has one, while record 10000 at index 9999 keeps its generated name; the name
    // checks below use these two.
    for (size_t r = 0; r < database.records.size(); r += 997)
        database.records[r].name = std::u16string(1000, u'\x0416');
    ScratchFolder folder;
    const std::string path = folder.File("large.xml");
    WriteFile(path, tabor::SerializeDatabase(database));
    const std::u16string name = U16(path);

    int32_t fields = 0;
    const auto start = std::chrono::steady_clock::now();
    const int32_t records = tabor::LoadDB(name.c_str(), &fields);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The time is only printed. No limit is asserted, so a slow machine does not fail the test.
    std::printf("10000 records of 43 fields loaded in %.2f ms\n",
                std::chrono::duration<double, std::milli>(elapsed).count());

    ASSERT_EQ(records, 10000) << LastError();
    EXPECT_EQ(fields, 43);
    for (int32_t r : {1, 2, 998, 5000, 9999, 10000}) {
        std::vector<double> numbers(43, -1.0);
        // The last argument is the index of the last field wanted, not a count: 42 fills 43
        // numbers. The -1.0 set beforehand would reveal a field left unwritten, since the expected
        // values are r * 1000 + k, such as 998042 for record 998, field 42.
        ASSERT_TRUE(tabor::ReadNumDB(r, numbers.data(), 42));
        for (int k = 0; k < 43; ++k)
            EXPECT_EQ(numbers[k], r * 1000.0 + k) << "record " << r << " field " << k;
    }
    // Room for 126 characters and the terminator. The name of 1,000 characters must come back as
    // its first 126.
    char16_t buffer[127] = {};
    ASSERT_TRUE(tabor::ReadPCharDB(998, 1, buffer));
    EXPECT_EQ(std::u16string(buffer), std::u16string(126, u'\x0416'));
    // The buffer still holds the 126 characters of the previous read, so the comparison passes
    // only if the short name is terminated as well.
    ASSERT_TRUE(tabor::ReadPCharDB(10000, 1, buffer));
    EXPECT_EQ(std::u16string(buffer), u"T10000");
    // Releases the loaded database, which would otherwise stay in the library for later tests of
    // this process.
    tabor::CloseDB();
}

// The records keep only name, text and numbers, so anything else in a file would vanish at the
// next save. Such input is refused on reading, and the second half checks that other spellings of
// permitted content still load.
TEST(FileFormat, WhatASaveWouldDropIsRefusedWithItsPlace)
{
    struct Case {
        const char* what;
        std::string text;
        std::string fragment;
    };
    const std::string record = "  <record><name>A</name><numbers>0: 1</numbers></record>\n";
    const Case cases[] = {
        {"text after the root", Document(record) + "trailing words\n", "line 5, column 1: content after the end of the <database> element"},
        {"text before the root", "notes\n<database version=\"1\"/>\n", "line 1, column 1: text before the <database> element"},
        {"attribute on a record", Document("  <record id=\"7\"><name>A</name></record>\n"),
         "line 3, column 4: record 1: attribute \"id\" on <record> is not part of the layout"},
        {"attribute on a name", Document("  <record><name lang=\"en\">A</name></record>\n"),
         "line 3, column 12: record 1: attribute \"lang\" on <name> is not part of the layout"},
        {"second attribute on the root", "<database version=\"1\" owner=\"lab\"/>\n",
         "line 1, column 2: attribute \"owner\" on <database> is not part of the layout"},
        {"processing instruction at the top", "<?xml-stylesheet href=\"a.css\"?>\n<database version=\"1\"/>\n",
         "line 1, column 3: processing instruction <?xml-stylesheet?> is not part of the layout"},
        {"processing instruction in a record", Document("  <record><?note x?><name>A</name></record>\n"),
         "line 3, column 13: record 1: processing instruction <?note?> is not part of the layout"},
        {"processing instruction between records", Document(record + "  <?note x?>\n"),
         "line 4, column 5: processing instruction <?note?> is not part of the layout"},
        {"DOCTYPE", "<?xml version=\"1.0\"?>\n<!DOCTYPE database>\n<database version=\"1\"/>\n",
         "line 2, column 11: a DOCTYPE is not part of the layout"},
        {"reference to NUL in a name", Document("  <record><name>A&#0;B</name></record>\n"),
         "line 3, column 18: a character reference to U+0000"},
        {"hex reference to NUL", Document("  <record><text>&#x0000;</text></record>\n"), "line 3, column 17: a character reference to U+0000"},
        {"reference to NUL in the version", "<database version=\"1&#0;x\"/>\n", "line 1, column 21: a character reference to U+0000"},
        {"NUL byte in a name", Document(std::string("  <record><name>A\0B</name></record>\n", 36)), "line 3, column 18: a NUL byte"},
        {"NUL byte after the root", Document(record) + std::string("\0<junk/>", 8), "line 5, column 1: a NUL byte"},
        {"declared other encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<database version=\"1\"/>\n",
         "line 1, column 3: the file declares the encoding \"ISO-8859-1\""},
    };
    for (const Case& c : cases) {
        tabor::Database loaded;
        std::string error;
        EXPECT_FALSE(Parse(c.text, &loaded, &error)) << c.what;
        EXPECT_TRUE(loaded.records.empty()) << c.what;
        // Stricter than a plain search for the fragment: it must follow the file name directly, so
        // the position has to be the first thing in the message.
        EXPECT_NE(error.find("\"test.xml\" " + c.fragment), std::string::npos) << c.what << ": " << error;
    }
    // What the layout does hold, comments and references included, comes back whole.
    const std::string kept = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<!-- notes -->\n"
                             "<database version=\"1\"><!-- a --><record><name>A&#38;&#x42;</name><text><![CDATA[<c>]]></text>"
                             "<numbers>0: 1</numbers></record></database>\n<!-- end -->\n";
    // The accepted text has a lower-case encoding name, a standalone attribute, comments before,
    // inside and after the root, references in decimal and hex, and a CDATA section. &#38; is "&"
    // and &#x42; is "B", hence the name "A&B".
    tabor::Database loaded;
    std::string error;
    ASSERT_TRUE(Parse(kept, &loaded, &error)) << error;
    ASSERT_EQ(loaded.records.size(), 1u);
    EXPECT_EQ(loaded.records[0].name, u"A&B");
    EXPECT_EQ(loaded.records[0].text, u"<c>");
    // The loaded strings no longer tell that they came from references or CDATA, so the writer has
    // to escape "&" and "<" by itself for this second reading to match.
    tabor::Database again;
    ASSERT_TRUE(Parse(tabor::SerializeDatabase(loaded), &again, &error)) << error;
    EXPECT_EQ(again.records[0].name, u"A&B");
    EXPECT_EQ(again.records[0].text, u"<c>");
}
