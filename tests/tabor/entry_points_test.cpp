// The entry points' contract: results, buffer limits, error texts, file resolution and
// the lock, called in process through tabor_core.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "family/tabor/Database.h"
#include "family/tabor/TaborApi.h"
#include "platform/Text.h"
#include "tests/tabor/TaborTestSupport.h"

using namespace tabortest;

namespace {

// Buffers are filled with this byte before a call, so a byte that still holds it afterwards counts
// as not written.
constexpr unsigned char kSentinel = 0xAB;
// An odd size: 127 whole UTF-16 units and one spare byte. A text of 126 units and its terminator
// take 254 bytes, so the last byte must stay untouched.
constexpr size_t kTextBufferBytes = 255;

// Each test gets a new folder holding DBTrans.xml with three records, but nothing is loaded until
// the test calls Load. The loaded database, the folder set by SetFolderDB and the environment
// variable outlive a fixture object, so they are reset around every test.
class EntryPoints : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both settings steer where relative names lead, so a value inherited from the shell must
        // not reach the tests.
        tabortest::UnsetEnvironment("TABOR_DB_DIR");
        tabor::SetFolderDB(nullptr);
        // Record 2 is short: 5 fields where the others have 43.
        tabor::Database database = MakeDatabase(3, 43);
        // Entry points count records from 1, so index 1 here is their record 2.
        database.records[1].numbers.resize(5);
        WriteDatabase("DBTrans.xml", database);
    }

    void TearDown() override
    {
        tabor::CloseDB();
        tabor::SetFolderDB(nullptr);
        tabortest::UnsetEnvironment("TABOR_DB_DIR");
    }

    // Writes the file directly, without SaveDB, so the loaded database and the last error stay as
    // they are.
    void WriteDatabase(const std::string& name, const tabor::Database& database)
    {
        WriteFile(folder.File(name), tabor::SerializeDatabase(database));
    }

    std::u16string PathOf(const std::string& name) const { return U16(folder.File(name)); }

    int32_t Load(const std::string& name = "DBTrans.xml", int32_t* fields = nullptr)
    {
        // The temporary string from PathOf lives until the call returns, so the pointer is valid
        // for the whole load.
        return tabor::LoadDB(PathOf(name).c_str(), fields);
    }

    // A record of one text field per name, loaded.
    void LoadNames(const std::vector<std::u16string>& names)
    {
        // Each name is stored as the description too, so a test can expect the same text from
        // field 1 and field 2. The single number keeps the record small.
        tabor::Database database;
        for (const std::u16string& name : names)
            database.records.push_back({name, name, {1.0}});
        WriteDatabase("names.xml", database);
        ASSERT_EQ(Load("names.xml"), static_cast<int32_t>(names.size())) << LastError();
    }

    ScratchFolder folder;
};

// Reads a text field into a 255-byte buffer full of sentinels; returns the text and
// checks that nothing after its terminator was written.
std::u16string ReadText(int32_t record, int32_t field, bool* result = nullptr)
{
    // The bytes are handed over as char16_t, so they need that type's alignment.
    alignas(char16_t) unsigned char bytes[kTextBufferBytes];
    std::memset(bytes, kSentinel, sizeof bytes);
    const bool ok = tabor::ReadPCharDB(record, field, reinterpret_cast<char16_t*>(bytes));
    if (result != nullptr)
        *result = ok;
    std::u16string text;
    size_t k = 0;
    // Visits the units at byte offsets 0 to 252. Without a terminator k ends at 254, which the
    // check below the loop reports.
    for (; k + 1 < sizeof bytes; k += 2) {
        char16_t unit = 0;
        std::memcpy(&unit, bytes + k, 2);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    EXPECT_LT(k, 254u) << "no terminator within 127 units";
    // The first byte after the terminator is k + 2. For a text of 126 units k is 252, which leaves
    // only byte 254 to check.
    for (size_t after = k + 2; after < sizeof bytes; ++after)
        EXPECT_EQ(bytes[after], kSentinel) << "byte " << after << " written";
    return text;
}

}  // namespace

TEST_F(EntryPoints, LoadReportsRecordsAndTheLargestFieldCount)
{
    // Starts at a value no load reports, so a count that was never written would show.
    int32_t fields = -1;
    EXPECT_EQ(Load("DBTrans.xml", &fields), 3) << LastError();
    EXPECT_EQ(fields, 43);
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(Load("DBTrans.xml", nullptr), 3);
}

TEST_F(EntryPoints, LoadFailuresGiveNoRecordsAndAMessage)
{
    ASSERT_EQ(Load(), 3);
    std::filesystem::create_directory(folder.File("a folder"));
    WriteFile(folder.File("bad.xml"), "<database version=\"1\">\n<record>\n</database>\n");
    struct Case {
        std::u16string name;
        std::string fragment;
    };
    const Case cases[] = {
        {PathOf("missing.xml"), "LoadDB: cannot open \"" + folder.File("missing.xml") + "\": No such file"},
        {PathOf("a folder"), "is not a regular file"},
        {PathOf("bad.xml"), "LoadDB: \"" + folder.File("bad.xml") + "\" line 3, column 3: Start-end tags mismatch"},
        {u"", "LoadDB: no file name given"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Load(), 3);  // the failed load also releases the database loaded before
        // A failed load must overwrite this with 0, not leave the caller's old count in place.
        int32_t fields = 99;
        EXPECT_EQ(tabor::LoadDB(c.name.c_str(), &fields), 0) << c.fragment;
        EXPECT_EQ(fields, 0) << c.fragment;
        EXPECT_NE(LastError().find(c.fragment), std::string::npos) << LastError();
        double number = 0;
        // This read fails as well and replaces the error text, so the load's own message has to be
        // checked before it.
        EXPECT_FALSE(tabor::ReadNumDB(1, &number, 0)) << c.fragment;
        EXPECT_NE(LastError().find("no database is loaded"), std::string::npos);
    }
    int32_t fields = 99;
    // A null name is refused like an empty one, and the pointer for the field count may be null at
    // the same time.
    EXPECT_EQ(tabor::LoadDB(nullptr, &fields), 0);
    EXPECT_EQ(fields, 0);
    EXPECT_EQ(tabor::LoadDB(nullptr, nullptr), 0);
}

TEST_F(EntryPoints, ReadNumbersCopiesAndPadsWithZeros)
{
    ASSERT_EQ(Load(), 3);
    struct Case {
        int32_t record;
        int64_t highIndex;
        size_t own;  // fields the record has
    };
    // Record 1 is read to its last field and short of it; record 2 past, up to and short of its
    // five fields; record 3 past its end, where indexes 43 to 50 must be zeros.
    const Case cases[] = {{1, 42, 43}, {1, 10, 43}, {1, 0, 43}, {2, 42, 5}, {2, 4, 5}, {2, 2, 5}, {3, 50, 43}};
    for (const Case& c : cases) {
        // HighIndex is the last index written, so the call fills highIndex + 1 numbers and the
        // extra one is a guard. With highIndex 4 there are six, and index 5 must keep -7.
        std::vector<double> numbers(static_cast<size_t>(c.highIndex) + 2, -7.0);
        ASSERT_TRUE(tabor::ReadNumDB(c.record, numbers.data(), c.highIndex)) << LastError();
        for (int64_t k = 0; k <= c.highIndex; ++k) {
            // For record 2, index 4 gives 2004, and from index 5 on the padding gives 0.
            const double expected = static_cast<size_t>(k) < c.own ? c.record * 1000.0 + static_cast<double>(k) : 0.0;
            EXPECT_EQ(numbers[static_cast<size_t>(k)], expected) << "record " << c.record << " index " << k;
        }
        EXPECT_EQ(numbers.back(), -7.0) << "written past HighIndex " << c.highIndex;
    }
}

TEST_F(EntryPoints, FieldCountOfOneRecord)
{
    // Failure is -1, not 0, so it cannot be taken for a count of fields.
    EXPECT_EQ(tabor::NumCountDB(1), -1);
    EXPECT_NE(LastError().find("NumCountDB: no database is loaded"), std::string::npos);
    ASSERT_EQ(Load(), 3);
    EXPECT_EQ(tabor::NumCountDB(1), 43);
    EXPECT_EQ(tabor::NumCountDB(2), 5);
    EXPECT_EQ(tabor::NumCountDB(3), 43);
    // The three successful calls cleared the message left by the refused one.
    EXPECT_EQ(LastError(), "");
    for (int32_t record : {0, 4, -1}) {
        EXPECT_EQ(tabor::NumCountDB(record), -1);
        EXPECT_NE(LastError().find("NumCountDB: record " + std::to_string(record) + " does not exist"),
                  std::string::npos);
    }
    // Indexes 0 to 49 are 50 numbers, so writing past the old end makes the record longer, from 5
    // fields to 50.
    const std::vector<double> longer(50, 1.0);
    ASSERT_TRUE(tabor::WriteNumDB(2, longer.data(), 49));
    EXPECT_EQ(tabor::NumCountDB(2), 50);
}

TEST_F(EntryPoints, ReadNumbersRefusesBadArgumentsAndLeavesTheBuffer)
{
    ASSERT_EQ(Load(), 3);
    struct Case {
        int32_t record;
        int64_t highIndex;
        const char* fragment;
    };
    // Both sides of the valid range 1 to 3 are tried. The smallest int32_t is there because taking
    // 1 from it to get an index would overflow.
    const Case cases[] = {{0, 42, "record 0 does not exist"},
                          {4, 42, "record 4 does not exist (the database has 3 records)"},
                          {-1, 42, "record -1 does not exist"},
                          {1, -1, "highest index -1 is negative"},
                          {std::numeric_limits<int32_t>::min(), 0, "does not exist"}};
    for (const Case& c : cases) {
        std::vector<double> numbers(43, -7.0);
        EXPECT_FALSE(tabor::ReadNumDB(c.record, numbers.data(), c.highIndex));
        EXPECT_EQ(numbers, std::vector<double>(43, -7.0));
        // rfind with position 0 matches only at the start, so this checks that the message begins
        // with the entry point's name.
        EXPECT_EQ(LastError().rfind("ReadNumDB: ", 0), 0u) << LastError();
        EXPECT_NE(LastError().find(c.fragment), std::string::npos) << LastError();
    }
    EXPECT_FALSE(tabor::ReadNumDB(1, nullptr, 42));
    EXPECT_NE(LastError().find("no buffer"), std::string::npos);
}

TEST_F(EntryPoints, TextFieldsAreCutTo126UnitsInA255ByteBuffer)
{
    const char16_t high = 0xD835, low = 0xDEFD;  // one character outside the BMP
    struct Case {
        std::u16string name;
        std::u16string expected;
    };
    // Lengths around the limit: 126 units and a terminator take 254 of the 255 bytes, and a 127th
    // unit would leave no room for the terminator.
    const std::u16string a125(125, u'a'), a124(124, u'a'), a126(126, u'a');
    const Case cases[] = {
        {u"", u""},
        {u"2N2222A", u"2N2222A"},
        {a125, a125},
        {a126, a126},
        {a126 + u"b", a126},
        {std::u16string(1000, u'\x0416'), std::u16string(126, u'\x0416')},
        {a124 + high + low, a124 + high + low},           // the pair ends at unit 126: it fits
        {a125 + high + low, a125},                         // the pair would be cut: left out whole
        {a125 + high + low + u"tail", a125},
        {a126 + high + low, a126},
    };
    std::vector<std::u16string> names;
    for (const Case& c : cases)
        names.push_back(c.name);
    LoadNames(names);
    // Records are numbered in the order of the cases, so case r is record r + 1. LoadNames put the
    // text in both fields, and both must be cut alike.
    for (size_t r = 0; r < std::size(cases); ++r) {
        for (int32_t field : {1, 2}) {
            bool ok = false;
            EXPECT_EQ(ReadText(static_cast<int32_t>(r + 1), field, &ok), cases[r].expected)
                << "record " << r + 1 << " field " << field;
            EXPECT_TRUE(ok);
        }
    }
}

TEST_F(EntryPoints, NonAsciiTextsComeBackExactly)
{
    // The texts are spelled as UTF-8 bytes, so the test does not depend on the encoding the
    // compiler assumes for this source. All are well below 126 units, so the reader cuts nothing.
    const std::vector<std::u16string> names = {
        U16("\xD8\xAA\xD8\xB1\xD8\xA7\xD9\x86\xD8\xB2\xD8\xB3\xD8\xAA\xD9\x88\xD8\xB1"),
        U16("\xE6\x99\xB6\xE4\xBD\x93\xE7\xAE\xA1 2SC1815"),
        U16("\xD0\x9A\xD0\xA2\xD0\x97\xD0\x9F\xD0\x9B\xD0\x95 \xD0\xBA\xD1\x80\xD0\xB5\xD0\xBC\xD0\xBD\xD0\xB8\xD0\xB9"),
    };
    LoadNames(names);
    // Saved and loaded again, through the files.
    ASSERT_TRUE(tabor::SaveDB(PathOf("copy.xml").c_str())) << LastError();
    // Loading the copy replaces the database in memory, so the texts compared below have been
    // through SaveDB and the parser.
    ASSERT_EQ(Load("copy.xml"), 3);
    for (size_t r = 0; r < names.size(); ++r) {
        EXPECT_EQ(ReadText(static_cast<int32_t>(r + 1), 1), names[r]);
        EXPECT_EQ(ReadText(static_cast<int32_t>(r + 1), 2), names[r]);
    }
}

TEST_F(EntryPoints, TextReaderRefusesBadRecordsAndFieldsWithAnEmptyText)
{
    ASSERT_EQ(Load(), 3);
    struct Case {
        int32_t record, field;
        const char* fragment;
    };
    const Case cases[] = {{0, 1, "record 0 does not exist"}, {4, 1, "record 4 does not exist"},
                          {1, 0, "text field 0 does not exist"}, {1, 3, "text field 3 does not exist"},
                          {-5, 2, "record -5"}};
    for (const Case& c : cases) {
        // Starts as true, so the check below proves that the refusal was returned.
        bool ok = true;
        // Even a refused read must write a terminator: if the buffer were left alone, its
        // sentinels would come back as text and the comparison would fail.
        EXPECT_EQ(ReadText(c.record, c.field, &ok), u"");
        EXPECT_FALSE(ok);
        EXPECT_EQ(LastError().rfind("ReadPCharDB: ", 0), 0u) << LastError();
        EXPECT_NE(LastError().find(c.fragment), std::string::npos) << LastError();
    }
    EXPECT_FALSE(tabor::ReadPCharDB(1, 1, nullptr));
    // The same holds with no database loaded: the result is false and the text is empty.
    tabor::CloseDB();
    bool ok = true;
    EXPECT_EQ(ReadText(1, 1, &ok), u"");
    EXPECT_FALSE(ok);
}

TEST_F(EntryPoints, WriteSaveLoadKeepsEveryBit)
{
    ASSERT_EQ(Load(), 3);
    // Values that a careless trip through text would change: the sign of zero, the smallest
    // denormal, infinities, NaN, a sum that needs all its digits, and very large and very small
    // exponents.
    const std::vector<double> values = {1.0,
                                        -0.0,
                                        std::numeric_limits<double>::denorm_min(),
                                        -std::numeric_limits<double>::infinity(),
                                        std::numeric_limits<double>::infinity(),
                                        std::numeric_limits<double>::quiet_NaN(),
                                        0.1 + 0.2,
                                        6.02214076e23,
                                        -1e-300};
    // Record 2 grows from 5 to 48 fields, record 3 shrinks to the nine values.
    std::vector<double> longer(48);
    // The nine values repeat, tripled after the first round: index 9 is 3.0 and index 10 is still
    // -0.0.
    for (size_t k = 0; k < longer.size(); ++k)
        longer[k] = values[k % values.size()] * (k < values.size() ? 1.0 : 3.0);
    ASSERT_TRUE(tabor::WriteNumDB(2, longer.data(), 47)) << LastError();
    ASSERT_TRUE(tabor::WriteNumDB(3, values.data(), static_cast<int64_t>(values.size()) - 1));
    ASSERT_TRUE(tabor::SaveDB(PathOf("DBTrans.xml").c_str())) << LastError();
    EXPECT_EQ(LastError(), "");
    // Closing first makes sure that what is read below comes from the file.
    tabor::CloseDB();

    int32_t fields = 0;
    ASSERT_EQ(Load("DBTrans.xml", &fields), 3);
    // Record 2 now has the most fields, ahead of the 43 of record 1.
    EXPECT_EQ(fields, 48);
    // Compares bit patterns, so -0.0 must keep its sign; a NaN only has to come back as some NaN.
    // It checks as many numbers as expected holds, and actual may be longer.
    auto expectBits = [](const std::vector<double>& expected, const std::vector<double>& actual) {
        for (size_t k = 0; k < expected.size(); ++k) {
            if (std::isnan(expected[k]))
                EXPECT_TRUE(std::isnan(actual[k])) << k;
            else
                EXPECT_EQ(Bits(expected[k]), Bits(actual[k])) << k;
        }
    };
    std::vector<double> read(48, -7.0);
    ASSERT_TRUE(tabor::ReadNumDB(2, read.data(), 47));
    expectBits(longer, read);
    ASSERT_TRUE(tabor::ReadNumDB(3, read.data(), 47));
    expectBits(values, read);
    // Record 3 had 43 fields before the write. Zeros from index 9 on show that the old ones are
    // gone and not merely overwritten at the front.
    for (size_t k = values.size(); k < 48; ++k)
        EXPECT_EQ(read[k], 0.0);
    ASSERT_TRUE(tabor::ReadNumDB(1, read.data(), 42));
    // Record 1 was never written, so its last field still has the value from MakeDatabase.
    EXPECT_EQ(read[42], 1042.0);
    EXPECT_EQ(ReadText(2, 1), u"T2");
}

TEST_F(EntryPoints, WriteRefusesBadArgumentsAndLeavesTheRecord)
{
    ASSERT_EQ(Load(), 3);
    const std::vector<double> values(43, 5.0);
    struct Case {
        int32_t record;
        const double* numbers;
        int64_t highIndex;
        const char* fragment;
    };
    // The buffer holds only 43 numbers, so the two oversized requests must be refused before
    // anything is read from it. An index of kMaxFields means kMaxFields + 1 numbers, one too many;
    // the largest int64_t would overflow when 1 is added to get the count.
    const Case cases[] = {{0, values.data(), 42, "record 0 does not exist"},
                          {4, values.data(), 42, "record 4 does not exist"},
                          {1, nullptr, 42, "no buffer given"},
                          {1, values.data(), -1, "highest index -1 is negative"},
                          {1, values.data(), std::numeric_limits<int64_t>::max(), "exceeds the limit"},
                          {1, values.data(), tabor::kMaxFields, "exceeds the limit"}};
    for (const Case& c : cases) {
        EXPECT_FALSE(tabor::WriteNumDB(c.record, c.numbers, c.highIndex));
        EXPECT_EQ(LastError().rfind("WriteNumDB: ", 0), 0u) << LastError();
        EXPECT_NE(LastError().find(c.fragment), std::string::npos) << LastError();
    }
    // Four of the cases named record 1, and it must still hold 1000 to 1042.
    std::vector<double> read(43);
    ASSERT_TRUE(tabor::ReadNumDB(1, read.data(), 42));
    for (size_t k = 0; k < 43; ++k)
        EXPECT_EQ(read[k], 1000.0 + static_cast<double>(k));
}

TEST_F(EntryPoints, SaveWithoutADatabaseOrFolderFailsCleanly)
{
    // The file's text is kept so that a refused save can be shown not to have emptied or rewritten
    // it.
    const std::string before = ReadFile(folder.File("DBTrans.xml"));
    EXPECT_FALSE(tabor::SaveDB(PathOf("DBTrans.xml").c_str()));
    EXPECT_NE(LastError().find("SaveDB: no database is loaded"), std::string::npos);
    EXPECT_EQ(ReadFile(folder.File("DBTrans.xml")), before);

    ASSERT_EQ(Load(), 3);
    // Saving locks the target's folder first, so an absent folder shows up as a lock error. The
    // folder must not be created on the way.
    const std::string absent = folder.File("no such folder");
    const std::u16string target = U16(absent + "/DBTrans.xml");
    EXPECT_FALSE(tabor::SaveDB(target.c_str()));
    EXPECT_NE(LastError().find("SaveDB: cannot lock the folder \"" + absent + "\": No such file"),
              std::string::npos)
        << LastError();
    EXPECT_FALSE(std::filesystem::exists(absent));
    EXPECT_FALSE(tabor::SaveDB(u""));
    EXPECT_FALSE(tabor::SaveDB(nullptr));
    // Failed saves leave no temporary file behind. Entries skips the lock file that stays on
    // Windows, so the same list holds on each platform.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"DBTrans.xml"});
    // The database is still loaded after a failed save.
    double number = 0;
    EXPECT_TRUE(tabor::ReadNumDB(1, &number, 0));
}

TEST_F(EntryPoints, ErrorTextIsCopiedWithinTheCallersCapacity)
{
    EXPECT_EQ(Load("missing.xml"), 0);
    const std::string message = LastError();
    ASSERT_GT(message.size(), 20u);
    // The text is ASCII, so its UTF-8 size equals the number of UTF-16 units that ErrorDB counts.
    const int32_t length = static_cast<int32_t>(message.size());  // ASCII here

    char16_t buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // The capacity includes the terminator: 10 gives nine units of text and a null at index 9, and
    // index 10 stays as it was. The result is the full length, so a caller can tell that the text
    // was cut.
    EXPECT_EQ(tabor::ErrorDB(buffer, 10), length);
    EXPECT_EQ(U8(std::u16string(buffer)), message.substr(0, 9));
    EXPECT_EQ(buffer[10], u'#');
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // With a capacity of zero or less nothing is written, not even a terminator, but the length
    // still comes back.
    EXPECT_EQ(tabor::ErrorDB(buffer, 0), length);
    EXPECT_EQ(tabor::ErrorDB(buffer, -3), length);
    EXPECT_EQ(buffer[0], u'#');
    // A capacity of 1 has room for the terminator alone.
    EXPECT_EQ(tabor::ErrorDB(buffer, 1), length);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(buffer[1], u'#');
    // A null buffer is a plain question for the length, whatever the capacity; LastError relies on
    // this for its first call.
    EXPECT_EQ(tabor::ErrorDB(nullptr, 100), length);

    // A success clears it.
    ASSERT_EQ(Load(), 3);
    // The marker shows that an empty message still writes its terminator.
    buffer[0] = u'#';
    EXPECT_EQ(tabor::ErrorDB(buffer, 16), 0);
    EXPECT_EQ(buffer[0], u'\0');
}

TEST_F(EntryPoints, RelativeNamesFollowTheFolderTheEnvironmentOrTheWorkingDirectory)
{
    // Three folders, each with a database of a different size.
    ScratchFolder setFolder, environmentFolder, workingFolder;
    // The databases have 1, 2 and 4 records, so the count LoadDB returns tells which folder was
    // used. The fixture's own file has 3 and would stand out.
    WriteFile(setFolder.File("DBTrans.xml"), tabor::SerializeDatabase(MakeDatabase(1, 43)));
    WriteFile(environmentFolder.File("DBTrans.xml"), tabor::SerializeDatabase(MakeDatabase(2, 43)));
    WriteFile(workingFolder.File("DBTrans.xml"), tabor::SerializeDatabase(MakeDatabase(4, 43)));
    // The working directory belongs to the whole process, so it is put back at the end, before the
    // folder it points to is removed.
    const std::string previous = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(workingFolder.path().c_str()), 0);

    // The choices are added from weakest to strongest: first the working directory, then the
    // environment variable, which beats it, then SetFolderDB, which beats both.
    EXPECT_EQ(tabor::LoadDB(u"DBTrans.xml", nullptr), 4) << LastError();
    tabortest::SetEnvironment("TABOR_DB_DIR", environmentFolder.path());
    EXPECT_EQ(tabor::LoadDB(u"DBTrans.xml", nullptr), 2) << LastError();
    // The folder is given with a slash at its end, and the resolved path below must still have
    // only one.
    tabor::SetFolderDB(U16(setFolder.path() + "/").c_str());
    EXPECT_EQ(tabor::LoadDB(u"DBTrans.xml", nullptr), 1) << LastError();
    EXPECT_EQ(tabor::ResolvePath("x.xml"), setFolder.path() + "/x.xml");
    // An absolute name ignores the folder.
    EXPECT_EQ(tabor::LoadDB(U16(workingFolder.File("DBTrans.xml")).c_str(), nullptr), 4);
    // Saving resolves the same way.
    ASSERT_TRUE(tabor::SaveDB(u"saved.xml")) << LastError();
    EXPECT_TRUE(std::filesystem::exists(setFolder.File("saved.xml")));
    // An empty folder and a null one both withdraw the setting, so the environment variable, still
    // set, decides again and 2 records are loaded.
    tabor::SetFolderDB(u"");
    EXPECT_EQ(tabor::LoadDB(u"DBTrans.xml", nullptr), 2);
    tabor::SetFolderDB(nullptr);
    EXPECT_EQ(tabor::LoadDB(u"DBTrans.xml", nullptr), 2);
    tabortest::UnsetEnvironment("TABOR_DB_DIR");
    EXPECT_EQ(tabor::LoadDB(u"DBTrans.xml", nullptr), 4);
    // With neither setting, ResolvePath returns a relative name as it is and leaves it to the
    // system to apply the working directory.
    EXPECT_EQ(tabor::ResolvePath("sub/x.xml"), "sub/x.xml");

    // PathDB gives the same choices as absolute paths.
    auto path = [](const char16_t* name) {
        char16_t buffer[4096] = {};
        const int32_t length = tabor::PathDB(name, buffer, 4096);
        // The returned length leaves out the terminator, so it equals the size of the string in
        // the buffer.
        EXPECT_EQ(static_cast<size_t>(length), std::u16string(buffer).size());
        return platform::ToUtf8(buffer);
    };
    // In the platform's own spelling (Windows separates with backslashes).
    auto spelled = [](const std::string& file) { return std::filesystem::path(file).make_preferred().string(); };
    // At this point neither setting is in force, so the path has to start with the working
    // directory. The following checks add the settings in the same order as above.
    EXPECT_EQ(path(u"DBTrans.xml"), spelled(workingFolder.File("DBTrans.xml")));
    tabortest::SetEnvironment("TABOR_DB_DIR", environmentFolder.path());
    EXPECT_EQ(path(u"DBTrans.xml"), spelled(environmentFolder.File("DBTrans.xml")));
    tabor::SetFolderDB(U16(setFolder.path()).c_str());
    EXPECT_EQ(path(u"DBTrans.xml"), spelled(setFolder.File("DBTrans.xml")));
    EXPECT_EQ(path(U16(workingFolder.File("DBTrans.xml")).c_str()), spelled(workingFolder.File("DBTrans.xml")));
    tabor::SetFolderDB(nullptr);
    tabortest::UnsetEnvironment("TABOR_DB_DIR");
    // No name gives no path: the length is 0 for an empty name and for a null one.
    EXPECT_EQ(tabor::PathDB(u"", nullptr, 0), 0);
    EXPECT_EQ(tabor::PathDB(nullptr, nullptr, 0), 0);
    // Five units hold four of the path and a terminator, while the result is still the length of
    // the whole path, as with ErrorDB.
    char16_t small[5] = {u'x', u'x', u'x', u'x', u'x'};
    EXPECT_EQ(static_cast<size_t>(tabor::PathDB(u"DBTrans.xml", small, 5)), workingFolder.File("DBTrans.xml").size());
    EXPECT_EQ(std::u16string(small), U16(workingFolder.File("DBTrans.xml").substr(0, 4)));

    ASSERT_EQ(chdir(previous.c_str()), 0);
}

TEST_F(EntryPoints, CloseReleasesTheDatabase)
{
    ASSERT_EQ(Load(), 3);
    tabor::CloseDB();
    // Closing counts as a success and leaves an empty error text.
    EXPECT_EQ(LastError(), "");
    double number = 0;
    EXPECT_FALSE(tabor::ReadNumDB(1, &number, 0));
    EXPECT_FALSE(tabor::WriteNumDB(1, &number, 0));
    tabor::CloseDB();  // twice is harmless
}

TEST_F(EntryPoints, ConcurrentCallersNeverSeeHalfADatabase)
{
    // Two databases whose records hold one value throughout; a reader must always see
    // one database or the other, never a mixture, and never crash.
    tabor::Database ones = MakeDatabase(20, 43), twos = MakeDatabase(30, 43);
    for (auto& record : ones.records)
        std::fill(record.numbers.begin(), record.numbers.end(), 1.0);
    for (auto& record : twos.records)
        std::fill(record.numbers.begin(), record.numbers.end(), 2.0);
    WriteDatabase("ones.xml", ones);
    WriteDatabase("twos.xml", twos);
    const std::u16string onesName = PathOf("ones.xml"), twosName = PathOf("twos.xml");

    std::atomic<int> mixed{0}, reads{0};
    std::vector<std::thread> threads;
    // The two loaders run in opposite phase: in round 0 one loads ones.xml and the other twos.xml,
    // and they swap in every round, so the database keeps changing under the readers.
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 100; ++k) {
                const int32_t n = tabor::LoadDB((k + t) % 2 == 0 ? onesName.c_str() : twosName.c_str(), nullptr);
                if (n != 20 && n != 30)
                    ++mixed;
            }
        });
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            std::vector<double> numbers(43);
            char16_t text[127];
            for (int k = 0; k < 3000; ++k) {
                // Records 1 to 20 exist in both databases, so the number is valid whichever is
                // loaded. A read may still fail before the first load is done, so failures are not
                // counted as mixed.
                if (tabor::ReadNumDB(1 + k % 20, numbers.data(), 42)) {
                    ++reads;
                    // All 43 numbers of a record are equal in either database, so a differing one
                    // means that the read overlapped a change.
                    if (std::count(numbers.begin(), numbers.end(), numbers[0]) != 43)
                        ++mixed;
                }
                tabor::ReadPCharDB(1 + k % 20, 1, text);
                // Writes a whole record of equal numbers back to record 1. They may come from the
                // other database, but the record stays uniform, so the check above still holds
                // while writers are at work.
                if (k % 50 == 0)
                    tabor::WriteNumDB(1, numbers.data(), 42);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mixed.load(), 0);
    // Without this the test would also pass if every read had failed and nothing had been
    // compared.
    EXPECT_GT(reads.load(), 0);
}

TEST_F(EntryPoints, AppendedRecordsAreNumberedAfterTheLastAndSaved)
{
    ASSERT_EQ(Load(), 3);
    const std::vector<double> values = {2.0, 0.25, -1e-300, std::numeric_limits<double>::infinity()};
    // The highest index 3 stands for four numbers, and the result is the new record's own number,
    // one after the third. The description has characters that XML must escape, so the save below
    // tests that as well.
    EXPECT_EQ(tabor::AppendDB(u"BC557;C", u"PNP <low> & noise", values.data(), 3), 4) << LastError();
    EXPECT_EQ(LastError(), "");
    // Null texts are accepted and stored as empty ones; index 0 means a single number.
    EXPECT_EQ(tabor::AppendDB(nullptr, nullptr, values.data(), 0), 5);
    EXPECT_EQ(tabor::NumCountDB(4), 4);
    EXPECT_EQ(ReadText(4, 1), u"BC557;C");
    ASSERT_TRUE(tabor::SaveDB(PathOf("DBTrans.xml").c_str())) << LastError();
    tabor::CloseDB();

    int32_t fields = 0;
    ASSERT_EQ(Load("DBTrans.xml", &fields), 5);
    // The new records have 4 fields and 1, so the largest count is still that of the old records.
    EXPECT_EQ(fields, 43);
    EXPECT_EQ(ReadText(4, 1), u"BC557;C");
    EXPECT_EQ(ReadText(4, 2), u"PNP <low> & noise");
    EXPECT_EQ(ReadText(5, 1), u"");
    // One place more than record 4 has numbers, so the last must be padded with 0.0.
    std::vector<double> read(5, -7.0);
    ASSERT_TRUE(tabor::ReadNumDB(4, read.data(), 4));
    EXPECT_EQ(read, (std::vector<double>{2.0, 0.25, -1e-300, std::numeric_limits<double>::infinity(), 0.0}));
    ASSERT_TRUE(tabor::ReadNumDB(5, read.data(), 0));
    EXPECT_EQ(read[0], 2.0);
    EXPECT_EQ(ReadText(3, 1), u"T3");
}

TEST_F(EntryPoints, AppendRefusesBadArgumentsAndAddsNothing)
{
    const std::vector<double> values(43, 5.0);
    // 0xD800 is the first half of a surrogate pair, but a letter follows it. Messages count units
    // from 1, so the fault is at unit 2.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    // Records are numbered from 1, so 0 is free to mean that nothing was appended.
    EXPECT_EQ(tabor::AppendDB(u"X", u"", values.data(), 42), 0);
    EXPECT_NE(LastError().find("AppendDB: no database is loaded"), std::string::npos) << LastError();
    ASSERT_EQ(Load(), 3);
    struct Case {
        const char16_t* name;
        const double* numbers;
        int64_t highIndex;
        const char* fragment;
    };
    const Case cases[] = {{u"X", nullptr, 42, "no buffer given"},
                          {u"X", values.data(), -1, "highest index -1 is negative"},
                          {u"X", values.data(), tabor::kMaxFields, "exceeds the limit"},
                          {lone, values.data(), 42, "the name holds a lone surrogate at unit 2"}};
    for (const Case& c : cases) {
        EXPECT_EQ(tabor::AppendDB(c.name, u"", c.numbers, c.highIndex), 0) << c.fragment;
        EXPECT_EQ(LastError().rfind("AppendDB: ", 0), 0u) << LastError();
        EXPECT_NE(LastError().find(c.fragment), std::string::npos) << LastError();
    }
    // Record 4 must not exist after the refusals, and the next valid append must get that number:
    // a refused call uses none up.
    EXPECT_EQ(tabor::NumCountDB(4), -1);
    EXPECT_EQ(tabor::AppendDB(u"X", u"", values.data(), 42), 4);
}

TEST_F(EntryPoints, TextWriterReplacesOneFieldNumberedAsTheReader)
{
    ASSERT_EQ(Load(), 3);
    // Longer than the 126 units the reader returns, to show that the limit is the reader's and not
    // the writer's.
    const std::u16string long300(300, u'\x0416');
    ASSERT_TRUE(tabor::WritePCharDB(2, 1, u"2N3904 & <new>")) << LastError();
    ASSERT_TRUE(tabor::WritePCharDB(3, 2, long300.c_str()));
    // A null text empties the field instead of being refused.
    ASSERT_TRUE(tabor::WritePCharDB(1, 2, nullptr));
    EXPECT_EQ(ReadText(2, 1), u"2N3904 & <new>");
    // Field 1 of this record was replaced, so its neighbour, field 2, must be unchanged.
    EXPECT_EQ(ReadText(2, 2), u"description 2");
    ASSERT_TRUE(tabor::SaveDB(PathOf("DBTrans.xml").c_str())) << LastError();
    tabor::CloseDB();
    ASSERT_EQ(Load(), 3);
    EXPECT_EQ(ReadText(2, 1), u"2N3904 & <new>");
    EXPECT_EQ(ReadText(1, 2), u"");
    EXPECT_EQ(ReadText(1, 1), u"T1");
    EXPECT_EQ(ReadText(3, 2), long300.substr(0, 126));  // stored whole, cut only by the reader
    EXPECT_EQ(ReadText(3, 1), u"T3");

    // The second half of a surrogate pair with no first half before it, refused at unit 1.
    const char16_t lone[] = {0xDC00, 0};
    struct Case {
        int32_t record, field;
        const char16_t* text;
        const char* fragment;
    };
    const Case cases[] = {{0, 1, u"x", "record 0 does not exist"},
                          {4, 1, u"x", "record 4 does not exist"},
                          {1, 0, u"x", "text field 0 does not exist (1 = name, 2 = description)"},
                          {1, 3, u"x", "text field 3 does not exist"},
                          {1, 1, lone, "the name holds a lone surrogate at unit 1"}};
    for (const Case& c : cases) {
        EXPECT_FALSE(tabor::WritePCharDB(c.record, c.field, c.text)) << c.fragment;
        EXPECT_EQ(LastError().rfind("WritePCharDB: ", 0), 0u) << LastError();
        EXPECT_NE(LastError().find(c.fragment), std::string::npos) << LastError();
    }
    // The refused lone surrogate was aimed at this field, which must still have its old text.
    EXPECT_EQ(ReadText(1, 1), u"T1");
    tabor::CloseDB();
    EXPECT_FALSE(tabor::WritePCharDB(1, 1, u"x"));
    EXPECT_NE(LastError().find("no database is loaded"), std::string::npos);
}
