// The plug-in's side of the database library, over the real libtabor.so: the
// buffer sized from LoadDB, short records refused before they are read, text
// fields within the 255-byte buffer, and a missing or empty file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "plugin/DatabaseLibrary.h"
#include "contract/PluginExports.h"
#include "plugin/ModuleState.h"
#include "tests/support/FileText.h"
#include "tests/support/HostHarness.h"
#include "platform/Program.h"

using namespace qimtra;
using qimtest::HostHarness;
using qimtest::ReadFile;
using qimtest::WriteFile;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Gives each test a database folder of its own and a plug-in already registered with the host, so
// a test may shorten, edit or delete DBTrans.xml without touching another test's data. The helpers
// below call the database library directly, which lets a test compare what DatabaseSession reports
// with what the library itself says.
class DatabaseSessionTest : public ::testing::Test {
protected:
    // The library list is a parameter so that a derived fixture can run the same set-up over a
    // different tabor.dll.
    explicit DatabaseSessionTest(std::vector<qimtest::LibraryEntry> libraries = qimtest::DefaultLibraries())
        : host(libraries)
    {
    }
    void SetUp() override
    {
        folder = qimtest::TemporaryDatabaseFolder();
        file = folder + "/DBTrans.xml";
        host.SetDatabaseFolder(folder);
        // PElectro hands the plug-in its windows and the library table. Session messages later
        // arrive in host.window, which is where the tests look for them.
        PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on without a
        // database library.
        ASSERT_NE(State().databaseLibrary, 0u);
    }
    // Deletes the folder with everything in it, so `folder` must only ever name a directory that
    // this fixture may destroy.
    void TearDown() override { std::filesystem::remove_all(folder); }

    template <class Function>
    Function* Tabor(const char* name)
    {
        // Looks the entry up in the handle the host holds for tabor.dll. ASSERT macros need a
        // function returning void, so a failed lookup is recorded with EXPECT and the null pointer
        // still goes back to the caller.
        auto* entry = platform::FindEntryAs<Function>(host.Handle(u"tabor.dll"), name);
        EXPECT_NE(entry, nullptr) << name;
        return entry;
    }

    // The first `count` numbers of `record` as the database library reads them.
    std::vector<double> Numbers(int32_t record, int32_t count)
    {
        int32_t fields = 0;
        Tabor<LoadDBFn>("LoadDB")(u"DBTrans.xml", &fields);
        // The fill of -7.0 marks places the library did not write: a number left out by ReadNumDB
        // shows up as -7 in the comparison instead of as a plausible zero.
        std::vector<double> numbers(static_cast<size_t>(count), -7.0);
        // The last argument is the highest index, not a count: for 43 numbers it is 42.
        Tabor<ReadNumDBFn>("ReadNumDB")(record, numbers.data(), count - 1);
        Tabor<CloseDBFn>("CloseDB")();
        return numbers;
    }

    int32_t RecordCount()
    {
        // Opens and closes the file by itself, so the count can be taken before a session exists
        // and leaves no database open behind it.
        int32_t fields = 0;
        const int32_t records = Tabor<LoadDBFn>("LoadDB")(u"DBTrans.xml", &fields);
        Tabor<CloseDBFn>("CloseDB")();
        return records;
    }

    // Rewrites the file, through the database library, with records `from` to `to`
    // cut to `fields` numeric fields.
    void Shorten(int32_t from, int32_t to, int32_t fields)
    {
        // LoadDB fills in the field count, which sizes the buffer for a full read. Writing back
        // with a lower last index is what shortens the record: `fields` of 30 passes 29. An ASSERT
        // that fails in here leaves this helper but not the test that called it.
        int32_t count = 0;
        Tabor<LoadDBFn>("LoadDB")(u"DBTrans.xml", &count);
        std::vector<double> numbers(static_cast<size_t>(count));
        for (int32_t r = from; r <= to; ++r) {
            ASSERT_TRUE(Tabor<ReadNumDBFn>("ReadNumDB")(r, numbers.data(), count - 1));
            ASSERT_TRUE(Tabor<WriteNumDBFn>("WriteNumDB")(r, numbers.data(), fields - 1));
        }
        // The shortened records reach the file through SaveDB, so it has to come before CloseDB.
        ASSERT_TRUE(Tabor<SaveDBFn>("SaveDB")(u"DBTrans.xml"));
        Tabor<CloseDBFn>("CloseDB")();
    }

    // Replaces the first record's name in the file text.
    void RenameFirst(const std::string& utf8Name)
    {
        std::string text = ReadFile(file);
        const size_t open = text.find("<name>");
        const size_t close = text.find("</name>", open);
        ASSERT_NE(open, std::string::npos);
        ASSERT_NE(close, std::string::npos);
        // The 6 is the length of "<name>". In "<name>AB</name>" at position 0, close is 8, so 8 -
        // 0 - 6 = 2 characters from position 6 are replaced. The new name goes in without XML
        // escaping, so it must not contain characters such as & or <.
        text.replace(open + 6, close - open - 6, utf8Name);
        WriteFile(file, text);
    }

    HostHarness host;
    std::string folder;
    std::string file;
};

}  // namespace

TEST_F(DatabaseSessionTest, LoadSizesTheBufferFromTheFieldCount)
{
    const int32_t records = RecordCount();
    ASSERT_GE(records, 6);
    // Starts from a buffer of the wrong size, so the size checked after Load cannot be left over
    // from before.
    State().NombresTr.assign(3, 1.0);
    DatabaseSession session;
    ASSERT_TRUE(session.Load(Erreur::MakeLoadDB));
    EXPECT_EQ(session.Records(), records);
    EXPECT_GE(session.Fields(), RequiredFields);
    EXPECT_EQ(State().NombresTr.size(), static_cast<size_t>(session.Fields()));
    ASSERT_TRUE(session.ReadNumbers(records, Erreur::MakeReadNum));
    // Numbers loads and closes the file itself while the session is still open. The session's own
    // Close therefore follows another CloseDB and must still succeed.
    EXPECT_EQ(State().NombresTr, Numbers(records, session.Fields()));
    EXPECT_TRUE(session.Close(Erreur::MakeCloseDB));
    EXPECT_TRUE(host.window.messages.empty());
}

TEST_F(DatabaseSessionTest, AShortRecordAmongLongOnesIsRefusedUnread)
{
    // Just record 2 loses fields. The session's field count stays at 43 or more, so that count
    // cannot reveal the short record; the refusal has to come from looking at the record itself.
    Shorten(2, 2, 30);
    DatabaseSession session;
    ASSERT_TRUE(session.Load(Erreur::MakeLoadDB));
    ASSERT_GE(session.Fields(), RequiredFields);  // the other records are long
    std::vector<double>& numbers = State().NombresTr;
    // With 42.0 in all places, one number written by a read that is then refused would show. The
    // comparison after the read expects the whole buffer unchanged.
    std::fill(numbers.begin(), numbers.end(), 42.0);
    EXPECT_FALSE(session.ReadNumbers(2, Erreur::MakeReadNum));
    EXPECT_EQ(numbers, std::vector<double>(numbers.size(), 42.0));
    ASSERT_EQ(host.window.LinesUtf8().size(), 1u);
    const std::string line = host.window.LinesUtf8()[0];
    EXPECT_TRUE(line.starts_with("0101;QimTra.dll;DBTrans.xml: ")) << line;
    EXPECT_TRUE(Contains(line, "record 2 has 30 numeric fields, 43 needed")) << line;
    EXPECT_TRUE(host.window.AllBuffersReturned());

    // Emptying the recorded messages lets the next check prove that record 3 is read without a new
    // line, so one refusal does not spoil the session.
    host.window.Clear();
    EXPECT_TRUE(session.ReadNumbers(3, Erreur::MakeReadNum));
    EXPECT_TRUE(host.window.messages.empty());
    session.Close(Erreur::MakeCloseDB);
}

TEST_F(DatabaseSessionTest, AFileOfShortRecordsIsRefusedForReadingAndWriting)
{
    const int32_t records = RecordCount();
    // 42 is one field below the 43 needed, the nearest count that must be refused. Load still
    // succeeds and sizes the buffer to 42; the refusal comes later, at the read and at the write.
    Shorten(1, records, 42);
    DatabaseSession session;
    ASSERT_TRUE(session.Load(Erreur::MakeLoadDB));
    EXPECT_EQ(session.Fields(), 42);
    EXPECT_EQ(State().NombresTr.size(), 42u);
    EXPECT_FALSE(session.ReadNumbers(1, Erreur::MakeReadNum));
    EXPECT_FALSE(session.WriteNumbers(1, Erreur::ExportWriteNum));
    const auto lines = host.window.LinesUtf8();
    // One line for the refused read and one for the refused write, both with the same wording.
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines)
        EXPECT_TRUE(Contains(line, "record 1 has 42 numeric fields, 43 needed")) << line;
    session.Close(Erreur::MakeCloseDB);
}

TEST_F(DatabaseSessionTest, RecordsOutsideTheFileAreRefused)
{
    DatabaseSession session;
    ASSERT_TRUE(session.Load(Erreur::MakeLoadDB));
    // Record numbers start at 1, so 0 and -1 lie below the range and Records() + 1 is the first
    // number above it. The messages are cleared in each round so that exactly one line belongs to
    // each number.
    for (int32_t record : {0, -1, session.Records() + 1}) {
        host.window.Clear();
        EXPECT_FALSE(session.ReadNumbers(record, Erreur::MakeReadNum)) << record;
        ASSERT_EQ(host.window.LinesUtf8().size(), 1u);
        EXPECT_TRUE(Contains(host.window.LinesUtf8()[0], "record " + std::to_string(record) + " does not exist"));
    }
    session.Close(Erreur::MakeCloseDB);
}

TEST_F(DatabaseSessionTest, AMissingFileGivesNoRecordsAndSaysWhy)
{
    std::filesystem::remove(file);
    State().NombresTr.assign(5, 1.0);
    DatabaseSession session;
    // Load returns true even without the file: the failure shows as zero records, an emptied
    // buffer and one line to the host. A caller therefore has to look at Records() as well as at
    // the result.
    ASSERT_TRUE(session.Load(Erreur::MakeLoadDB));
    EXPECT_EQ(session.Records(), 0);
    EXPECT_TRUE(State().NombresTr.empty());
    ASSERT_EQ(host.window.LinesUtf8().size(), 1u);
    const std::string line = host.window.LinesUtf8()[0];
    EXPECT_TRUE(line.starts_with("0101;QimTra.dll;DBTrans.xml: ")) << line;
    EXPECT_TRUE(Contains(line, "LoadDB")) << line;
    EXPECT_FALSE(session.ReadNumbers(1, Erreur::MakeReadNum));
    session.Close(Erreur::MakeCloseDB);
}

TEST_F(DatabaseSessionTest, AnEmptyDatabaseIsNoError)
{
    std::string text = ReadFile(file);
    const size_t first = text.find("<record");
    const size_t last = text.rfind("</record>");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(last, std::string::npos);
    // Cuts from the start of the first record to the end of the last closing tag and keeps the
    // text around them, so the file is still there but holds no record.
    text.erase(first, last + std::strlen("</record>") - first);
    WriteFile(file, text);
    DatabaseSession session;
    ASSERT_TRUE(session.Load(Erreur::MakeLoadDB));
    EXPECT_EQ(session.Records(), 0);
    // Unlike the absent file in the test above, a file with zero records sends no line.
    EXPECT_TRUE(host.window.messages.empty());
    session.Close(Erreur::MakeCloseDB);
}

TEST_F(DatabaseSessionTest, NamesComeBackWithinTheTextBuffer)
{
    struct NameCase {
        std::string stored;
        std::u16string expected;
    };
    // 126 is the longest name that fits: 126 UTF-16 units take 252 bytes and the terminator 2,
    // which makes 254 of the 255 bytes. A 127th unit would need 256, so the name of 200 comes back
    // cut to 126.
    const std::string long126(126, 'N');
    const std::string long200(200, 'L');
    const NameCase cases[] = {
        {long126, std::u16string(126, u'N')},
        {long200, std::u16string(126, u'L')},
        {"BC547 晶體管 транзистор 😀", u"BC547 晶體管 транзистор 😀"},
    };
    // The file is edited again in each round; RenameFirst replaces whatever name the round before
    // left there.
    for (const NameCase& c : cases) {
        RenameFirst(c.stored);
        DatabaseSession session;
        ASSERT_TRUE(session.Load(Erreur::MakeLoadDB));
        const auto name = session.ReadText(1, 1, Erreur::GetCompoReadPChar);
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(*name, c.expected);
        session.Close(Erreur::MakeCloseDB);
    }
    EXPECT_TRUE(host.window.messages.empty());
}

TEST_F(DatabaseSessionTest, WrittenNumbersReadBackBitForBit)
{
    {
        // This block ends the writing session before the reading one is created, so the second
        // session has to load the values from the saved file.
        DatabaseSession session;
        ASSERT_TRUE(session.Load(Erreur::ValiderLoadDB));
        ASSERT_TRUE(session.ReadNumbers(1, Erreur::ValiderReadNum));
        // 0.1 + 0.2 is 0.30000000000000004 as a double, not 0.3, so a file that stores too few
        // digits changes its last bits.
        State().NombresTr[5] = 0.1 + 0.2;
        // The smallest positive double. It turns into zero if writing or parsing drops subnormal
        // values.
        State().NombresTr[29] = 5e-324;
        ASSERT_TRUE(session.WriteNumbers(1, Erreur::ExportWriteNum));
        ASSERT_TRUE(session.Save(Erreur::ExportSaveDB));
        ASSERT_TRUE(session.Close(Erreur::ValiderCloseDB));
    }
    // Without this the written values would still lie in the shared buffer, and the checks below
    // could pass without a read from the file.
    State().NombresTr.clear();
    DatabaseSession session;
    ASSERT_TRUE(session.Load(Erreur::MakeLoadDB));
    ASSERT_TRUE(session.ReadNumbers(1, Erreur::MakeReadNum));
    const double sum = 0.1 + 0.2;
    EXPECT_EQ(std::memcmp(&State().NombresTr[5], &sum, sizeof(double)), 0);
    EXPECT_EQ(State().NombresTr[29], 5e-324);
    session.Close(Erreur::MakeCloseDB);
    EXPECT_TRUE(host.window.messages.empty());
}

namespace {

class WithoutReadNumDB : public DatabaseSessionTest {
protected:
    WithoutReadNumDB()
        : DatabaseSessionTest({{u"qimtra.dll", "", qimtest::KindQimTra},
                               {u"tabor.dll", platform::SharedLibraryFile("fake_tabor_no_ReadNumDB"), qimtest::KindTabor}})
    {
    }
};

}  // namespace

TEST_F(WithoutReadNumDB, TheOperationsOwnNumberedLineIsSent)
{
    DatabaseSession session;
    ASSERT_TRUE(session.Load(Erreur::MakeLoadDB));
    EXPECT_GT(session.Records(), 0);
    // Loading and counting still work; the read alone fails. The Erreur value passed in selects
    // the line, here number 79, and not the "DBTrans.xml: " wording used for refused records.
    EXPECT_FALSE(session.ReadNumbers(1, Erreur::MakeReadNum));
    EXPECT_EQ(host.window.LinesUtf8(), std::vector<std::string>{"0101;QimTra.dll; ReadNumDB=nil, error = 79"});
    session.Close(Erreur::MakeCloseDB);
}
