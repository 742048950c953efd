/*
 * Checks the texts exchanged with the host: GetCompo lists the stored transistors, GetValCompo
 * describes the values a user can edit, and CtlValCompo corrects what was typed, in place. All
 * three work on UTF-16 buffers whose size counts the terminator, and cut their output to fit. The
 * list depends on the database file and needs an open harness, while the other two are tested
 * without one. The last tests cover how the list follows changes of the file and how a caller
 * learns the buffer length it needs.
 */
#include <filesystem>
#include <string>

#include "plugin/Description.h"
#include "contract/HostTools.h"
#include "contract/PluginExports.h"
#include "plugin/ModuleState.h"
#include "tests/components/ComponentFixture.h"
#include "tests/support/FileText.h"

using namespace comptest;

namespace {

// The buffer has at least one unit even for a size of zero or less, so there is always a
// terminator to read up to.
std::string Listed(int32_t size = 4000, uint16_t language = 9)
{
    std::u16string buffer(static_cast<size_t>(size > 0 ? size : 1), u'\0');
    GetCompo(buffer.data(), size, language, 0);
    return Text(buffer.c_str());
}

// The buffer stays at 1000 units whatever size is passed, so a smaller size tests the cut and not
// the allocation.
std::string Described(uint16_t language, int32_t size = 1000)
{
    std::u16string buffer(1000, u'\0');
    GetValCompo(buffer.data(), size, 0, language);
    return Text(buffer.c_str());
}

// The same buffer carries the typed text in and the corrected text out. Widening it to 200 units
// fills the rest with zeros, which terminates the input.
std::string Corrected(const std::string& typed, int32_t size = 200)
{
    std::u16string buffer = qimtest::Utf16(typed);
    buffer.resize(200, u'\0');
    CtlValCompo(buffer.data(), size, 0, 9);
    return Text(buffer.c_str());
}

// Each of the six values takes three parts: a caption, a kind letter pair or letter with the
// default value, and a closing remark or unit. The defaults EBCS and 0 are the ones CtlValCompo
// falls back on.
const std::string kEnglishDescription =
    "Pin;stEBCS;Lead info;Is0 tolerance;ft0;%;Bf tolerance;ft0;%;Br tolerance;ft0;%;"
    "Vcb tolerance;ft0;%;C tolerance;ft0;%;";

}  // namespace

TEST_F(ComponentTest, GetCompoListsTheStoredTransistors)
{
    OpenWith({Npn("2N2222"), Pnp("BC547")});
    EXPECT_EQ(Listed(), "PTransistor;I2N2222;IBC547;");
    EXPECT_EQ(Listed(4000, 12), "PTransistor;I2N2222;IBC547;");
    EXPECT_EQ(qimtra::CurrentLanguage(), 12);
    EXPECT_EQ(Listed(4000, 25), "PТранзистор;I2N2222;IBC547;");
    EXPECT_TRUE(Lines().empty()) << (Lines().empty() ? "" : Lines()[0]);
}

TEST_F(ComponentTest, GetCompoListsTheSampleDatabase)
{
    folders_.push_back(qimtest::TemporaryDatabaseFolder());
    Open(folders_.back());
    const std::string list = Listed();
    EXPECT_EQ(list.rfind("PTransistor;I2N2222A;IBC547B;", 0), 0u) << list;
    // Eleven separators are one for the caption and one for each of the ten stored transistors.
    EXPECT_EQ(std::count(list.begin(), list.end(), ';'), 11);
    EXPECT_EQ(list.back(), ';');
}

TEST_F(ComponentTest, GetCompoOnAnEmptyDatabaseGivesTheCaptionAlone)
{
    OpenWith({});
    EXPECT_EQ(Listed(), "PTransistor;");
}

TEST_F(ComponentTest, GetCompoListsALongNameWhole)
{
    const std::string name(126, 'N');
    OpenWith({Npn(name)});
    EXPECT_EQ(Listed(), "PTransistor;I" + name + ";");
}

TEST_F(ComponentTest, GetCompoHonoursTheCapacity)
{
    OpenWith({Npn("2N2222"), Pnp("BC547")});
    CheckCapacities(u"PTransistor;I2N2222;IBC547;", [](char16_t* buffer, int32_t size) {
        GetCompo(buffer, size, 9, 0);
    });
    GetCompo(nullptr, 100, 9, 0);  // no buffer: nothing written, no fault
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ComponentTest, GetCompoReportsMissingDatabaseEntries)
{
    // Without LoadDB or ReadPCharDB only the caption can be given. CloseDB is needed after the
    // names have been read, so the list is complete and the failure is only reported.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"LoadDB", "0101;QimTra.dll; LoadDB=nil, error = 50", "PTransistor;"},
        {"ReadPCharDB", "0101;QimTra.dll; ReadPCharDB=nil, error = 51", "PTransistor;"},
        {"CloseDB", "0101;QimTra.dll; CloseDB=nil, error = 52", "PTransistor;IONE;ITWO;"},
    };
    for (const auto& [entry, line, list] : cases) {
        SCOPED_TRACE(entry);
        OpenWith({Npn("ONE"), Npn("TWO")}, FakeTabor(entry));
        EXPECT_EQ(Listed(), list);
        EXPECT_EQ(Lines(), std::vector<std::string>{line});
        EXPECT_TRUE(host->window.AllBuffersReturned());
    }
}

TEST(GetValCompo, DescribesTheSixValuesInTheCurrentLanguage)
{
    EXPECT_EQ(Described(9), kEnglishDescription);
    EXPECT_EQ(Described(12),
              "Brochages;stEBCS;Broches;Tolérance Is0;ft0;%;Tolérance Bf;ft0;%;Tolérance Br;ft0;%;"
              "Tolérance Vcb;ft0;%;Tolérance C;ft0;%;");
    EXPECT_EQ(qimtra::CurrentLanguage(), 12);
    // A language without a table falls back to English.
    EXPECT_EQ(Described(3), kEnglishDescription);
    // A size of 10 leaves room for 9 characters and the terminator, which cuts the default pins
    // after "EBC".
    EXPECT_EQ(Described(9, 10), "Pin;stEBC");
}

TEST(GetValCompo, HonoursTheCapacity)
{
    CheckCapacities(qimtest::Utf16(kEnglishDescription), [](char16_t* buffer, int32_t size) {
        GetValCompo(buffer, size, 0, 9);
    });
}

TEST(CtlValCompo, CorrectsTheTypedValues)
{
    // The pins must be E, B, C and S, each once, in any order and case; anything else becomes
    // EBCS. A tolerance must be a whole number from 0 to 100 with at most one sign, or it becomes
    // 0. Accepted text is kept as typed, so "+5" and "007" stay, and values after the sixth are
    // passed through unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"bces;5;100;101;-1;x;", "bces;5;100;0;0;0;"},
        {"EBC;0;0;0;0;0;", "EBCS;0;0;0;0;0;"},
        {"EBCS;0;0;0;0;0;7;", "EBCS;0;0;0;0;0;7;"},
        {"EBCS;1;2;3;4;5;x;;y;", "EBCS;1;2;3;4;5;x;;y;"},
        {"eBcS;+5;-0;007;100;0;", "eBcS;+5;-0;007;100;0;"},
        {"SCBE;;5;5;5;5;", "SCBE;0;5;5;5;5;"},
        {"EBCSE;1;1;1;1;1;", "EBCS;1;1;1;1;1;"},
        {"EEBC;1;1;1;1;1;", "EBCS;1;1;1;1;1;"},
        {"EBCX;1;1;1;1;1;", "EBCS;1;1;1;1;1;"},
        {"EBcc;1;1;1;1;1;", "EBCS;1;1;1;1;1;"},
        {";1;1;1;1;1;", "EBCS;1;1;1;1;1;"},
        {"EBCS; 5;5.0;1e2;-5;99999999999999999999999;", "EBCS;0;0;0;0;0;"},
        {"EBCS;--5;+;-;5-;0x1;", "EBCS;0;0;0;0;0;"},
        // Six values present: the text after the last ";" is ignored.
        {"EBCS;1;2;3;4;5;6", "EBCS;1;2;3;4;5;"},
        // Fewer than six: the unterminated text is a value, the missing ones take defaults.
        {"CBES;5", "CBES;5;0;0;0;0;"},
        {"CBES;1;2;", "CBES;1;2;0;0;0;"},
        {"", "EBCS;0;0;0;0;0;"},
        {"xx", "EBCS;0;0;0;0;0;"},
    };
    for (const auto& [typed, corrected] : cases)
        EXPECT_EQ(Corrected(typed), corrected) << "typed: " << typed;
}

TEST(CtlValCompo, ReadsAtMostSizeCharacters)
{
    // The host's buffer holds 9 characters and no terminator within them.
    std::u16string buffer = u"SCBE;7;7;7;7;7;";
    // The nine characters read are "SCBE;7;7;", so three values are present and the rest take
    // their defaults. Eight characters of the result fit before the terminator, which gives
    // "SCBE;7;7".
    CtlValCompo(buffer.data(), 9, 0, 9);
    EXPECT_EQ(Text(buffer.c_str()), "SCBE;7;7");
}

TEST(CtlValCompo, HonoursTheCapacity)
{
    const std::u16string list = u"CBES;1;2;3;4;5;";
    CheckCapacities(list, [&](char16_t* buffer, int32_t size) {
        // The input is cut to the capacity as well, since the host could not have typed more into
        // such a buffer. One short of a full fit it ends in an unterminated "5", which still
        // counts as the sixth value. With a size of 0 or below nothing is written here, so the
        // marker must survive.
        if (size > 0) {
            const std::u16string typed = list.substr(0, static_cast<size_t>(size - 1));
            std::copy(typed.begin(), typed.end(), buffer);
            buffer[typed.size()] = u'\0';
        }
        CtlValCompo(buffer, size, 0, 9);
    });
    CtlValCompo(nullptr, 50, 0, 9);
}

TEST_F(ComponentTest, GetCompoListsTheFileAsItIsAfterItChanges)
{
    // The list is kept between calls while the file stays the same; every
    // change of the file, by size, time or replacement, is listed anew.
    const std::string folder = WriteDatabase({Npn("AA"), Pnp("BB")});
    folders_.push_back(folder);
    Open(folder);
    EXPECT_EQ(Listed(), "PTransistor;IAA;IBB;");
    // The second call with an unchanged file must give the same list as the first.
    EXPECT_EQ(Listed(), "PTransistor;IAA;IBB;");
    const std::string file = folder + "/DBTrans.xml";

    // Rewritten in place with another size.
    const std::string longer = WriteDatabase({Npn("AA"), Pnp("BB"), Npn("CCC")});
    folders_.push_back(longer);
    // Its bytes written over it, not copy_file: copy_file's overwrite fails with MinGW's library on Windows.
    qimtest::WriteFile(file, qimtest::ReadFile(longer + "/DBTrans.xml"));
    EXPECT_EQ(Listed(), "PTransistor;IAA;IBB;ICCC;");

    // Replaced by a file of the same size (another file, as a save makes it).
    const std::string same = WriteDatabase({Npn("XX"), Pnp("YY"), Npn("ZZZ")});
    folders_.push_back(same);
    std::filesystem::copy_file(same + "/DBTrans.xml", file + ".new");
    // The rename puts another file in the place of the old one instead of rewriting its contents,
    // the second way in which a database can change.
    std::filesystem::rename(file + ".new", file);
    EXPECT_EQ(Listed(), "PTransistor;IXX;IYY;IZZZ;");
    // Another language lists its own caption.
    EXPECT_EQ(Listed(4000, 25), "PТранзистор;IXX;IYY;IZZZ;");
    EXPECT_TRUE(Lines().empty()) << Lines()[0];
}

TEST_F(ComponentTest, TheListTellsTheLengthItNeeds)
{
    OpenWith({Npn("2N2222"), Pnp("BC547")});
    const int32_t needed = QimTraListLength(9);
    // The length includes the terminator: 12 characters for the caption, 8 and 7 for the two
    // entries, and 1 more make 28. With 27 the final separator is lost.
    EXPECT_EQ(needed, static_cast<int32_t>(std::u16string(u"PTransistor;I2N2222;IBC547;").size() + 1));
    EXPECT_EQ(Listed(needed), "PTransistor;I2N2222;IBC547;");
    EXPECT_EQ(Listed(needed - 1), "PTransistor;I2N2222;IBC547");
    // No database: nothing to list, and the reason reported.
    OpenWith({}, FakeTabor("LoadDB"));
    // A length of 0 marks the failure, since even an empty list would need room for its caption.
    // The error number 50 is the one GetCompo reports for the same missing entry.
    EXPECT_EQ(QimTraListLength(9), 0);
    EXPECT_EQ(Lines(), std::vector<std::string>{"0101;QimTra.dll; LoadDB=nil, error = 50"});
}
