#include <cmath>
#include <cstdio>
#include <limits>

#include "contract/MathExports.h"
#include "contract/PluginExports.h"
#include "plugin/GeneralNumber.h"
#include "plugin/ModuleState.h"
#include "tests/components/ComponentFixture.h"
#include "platform/Module.h"
#include "platform/Program.h"
#include "platform/Text.h"

using namespace comptest;

namespace {

const std::string kIdentity = "QimTra QimTra developers V16.0 https://qimtra.example/ Composant Transistor";
// No line is given this position by the tests' expectations, so finding it afterwards means
// PrintCompo did not write there.
constexpr double kUnwritten = 555.5;

struct Printed {
    std::string text;
    double posX = kUnwritten;
    double posY = kUnwritten;
    bool fin = false;
    // Starts as true because the tests expect PrintCompo to return false, for the end of the
    // listing as well as for a printed line.
    bool result = true;
    bool bufferUntouched = false;
};

Printed Print(int32_t line, uint16_t language = 9, bool finBefore = false)
{
    Printed out;
    out.fin = finBefore;
    std::u16string buffer(400, u'#');
    out.result = PrintCompo(0, buffer.data(), 400, line, language, 0, &out.posX, &out.posY, &out.fin);
    // The whole buffer is compared, not just its start, so a stray write further on counts as
    // touched. The text is read only after a change, since the filler has no terminator.
    out.bufferUntouched = buffer == std::u16string(400, u'#');
    if (!out.bufferUntouched)
        out.text = Text(buffer.c_str());
    return out;
}

class Info : public ComponentTest {
protected:
    // The summary of component 0 placed on record n + 1; "#" when the buffer was untouched.
    std::string Summary(uint16_t n, uint16_t language = 9)
    {
        // Records count from 0 here: Summary(0) describes the first one stored.
        Place(n);
        std::u16string buffer(600, u'#');
        InfoCompo(nullptr, 0, 0, &host->components, &host->table, &host->parameters, buffer.data(), 600,
                  language);
        return buffer == std::u16string(600, u'#') ? "#" : Text(buffer.c_str());
    }
};

// The same line as the test formatter of the fixture writes it.
std::string Formatted(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "<%.4e>", value);
    return text;
}

}  // namespace

TEST_F(ComponentTest, PrintCompoListsAThreeRecordDatabase)
{
    OpenWith({Npn("2N2222A"), Pnp("2N2907A"), Npn("BC547B")});
    const std::vector<std::string> texts = {"Components QimTra: Transistor:", "2N2222A", "2N2907A", "BC547B"};
    for (int32_t line = 0; line < 4; ++line) {
        SCOPED_TRACE(line);
        // The end flag goes in as true, so a printed line has to clear it actively.
        const Printed p = Print(line, 9, true);
        EXPECT_EQ(p.text, texts[static_cast<size_t>(line)]);
        // The caption gets -1 across and the names 1.0e37, while the identity line below gets 0.
        // The second position is -1 for all of them.
        EXPECT_EQ(p.posX, line == 0 ? -1.0 : 1.0e37);
        EXPECT_EQ(p.posY, -1.0);
        EXPECT_FALSE(p.fin);
        EXPECT_FALSE(p.result);
    }
    const Printed identity = Print(4, 9, true);
    EXPECT_EQ(identity.text, kIdentity);
    EXPECT_EQ(identity.posX, 0.0);
    EXPECT_EQ(identity.posY, -1.0);
    EXPECT_FALSE(identity.fin);

    for (int32_t line : {5, 6, 1000}) {
        const Printed end = Print(line);
        EXPECT_TRUE(end.fin);
        EXPECT_TRUE(end.bufferUntouched);
        EXPECT_EQ(end.posX, kUnwritten);
        EXPECT_EQ(end.posY, kUnwritten);
        EXPECT_FALSE(end.result);
    }
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ComponentTest, PrintCompoWritesNothingForANegativeLine)
{
    OpenWith({Npn("A")});
    // The smallest int32_t is included because negating it overflows, and -60 because it is a
    // multiple of the page length.
    for (int32_t line : {-1, -60, std::numeric_limits<int32_t>::min()}) {
        const Printed p = Print(line);
        EXPECT_TRUE(p.bufferUntouched);
        EXPECT_EQ(p.posX, kUnwritten);
        EXPECT_EQ(p.posY, kUnwritten);
        EXPECT_TRUE(p.fin) << "no line exists there";
        EXPECT_FALSE(p.result);
    }
}

TEST_F(ComponentTest, PrintCompoStartsAPageEverySixtyLines)
{
    std::vector<Stored> records;
    for (int r = 1; r <= 130; ++r)
        records.push_back(Npn("T" + std::to_string(r)));
    OpenWith(records);
    for (auto [line, posX] : std::vector<std::pair<int32_t, double>>{
             {0, -1.0}, {1, 1e37}, {59, 1e37}, {60, -1.0}, {61, 1e37}, {120, -1.0}, {130, 1e37}}) {
        SCOPED_TRACE(line);
        const Printed p = Print(line);
        EXPECT_EQ(p.posX, posX);
        if (line > 0) {
            EXPECT_EQ(p.text, "T" + std::to_string(line));
        }
    }
    EXPECT_EQ(Print(131).text, kIdentity);
    EXPECT_TRUE(Print(132).fin);
}

TEST_F(ComponentTest, PrintCompoKeepsTheFirst300000CharactersOfTheListing)
{
    // 2400 names of 126 characters make a listing of 307212 characters; the
    // private buffer keeps 299999 of them: the caption and 2343 whole items.
    std::vector<Stored> records;
    // Each item takes 128 characters: a code letter, the 126 of the name and a ';'. With the 12 of
    // the caption item, 2400 items give 307212. Of the 299999 kept, 299987 remain after the
    // caption, enough for 2343 items with 83 characters over. That cut-off item is not listed.
    for (int r = 0; r < 2400; ++r) {
        std::string name = "R" + std::to_string(r);
        name.resize(126, 'x');
        records.push_back(Stored{name, {1.0}});
    }
    OpenWith(records);
    std::string last = "R2342";
    last.resize(126, 'x');
    EXPECT_EQ(Print(2343).text, last);
    EXPECT_EQ(Print(2344).text, kIdentity);
    EXPECT_TRUE(Print(2345).fin);
}

TEST_F(ComponentTest, PrintCompoShowsTheCaptionInTheLanguageAndReportsListErrors)
{
    OpenWith({Npn("A")});
    // Only the last word is translated; the text before it stays the same in both languages.
    EXPECT_EQ(Print(0, 25).text, "Components QimTra: Транзистор:");
    EXPECT_EQ(qimtra::CurrentLanguage(), 25);

    OpenWith({Npn("A")}, FakeTabor("LoadDB"));
    EXPECT_EQ(Print(0).text, "Components QimTra: Transistor:");
    EXPECT_EQ(Lines(), std::vector<std::string>{"0101;QimTra.dll; LoadDB=nil, error = 50"});
    EXPECT_EQ(Print(1).text, kIdentity);
    EXPECT_TRUE(Print(2).fin);
}

TEST_F(ComponentTest, PrintCompoHonoursTheCapacity)
{
    OpenWith({Npn("2N2222A")});
    // One line of each sort: the caption, a name and the identity.
    for (int32_t line : {0, 1, 2}) {
        SCOPED_TRACE(line);
        const std::u16string full = qimtest::Utf16(Print(line).text);
        CheckCapacities(full, [&](char16_t* buffer, int32_t size) {
            double x = 0, y = 0;
            // Set to true before each call, so the check also shows that a short buffer is not
            // mistaken for the end of the listing.
            bool fin = true;
            PrintCompo(0, buffer, size, line, 9, 0, &x, &y, &fin);
            EXPECT_FALSE(fin);
        });
    }
    double x = 0, y = 0;
    bool fin = true;
    EXPECT_FALSE(PrintCompo(0, nullptr, 100, 1, 9, 0, &x, &y, &fin));
    EXPECT_FALSE(fin);
    EXPECT_FALSE(PrintCompo(0, nullptr, 100, 1, 9, 0, nullptr, nullptr, nullptr));
}

TEST_F(Info, InfoCompoSummarisesAPlacedTransistor)
{
    OpenWith({Npn("2N2222A"), Pnp("2N2907A"), With(Npn("ODD"), 0, 1.5)});
    // IS0, BetaF and BetaR of this construction, worked out in the creation tests
    // (the gains to 15 digits as a 40-digit calculation rounds them).
    const std::string gains = "BF=216.396943776243;BR=5.24143118512246;";
    // Is0 passes through the fixture's formatter and appears in angle brackets. The gains do not,
    // so their digits are the plug-in's own.
    EXPECT_EQ(Summary(0, 7), "NPN 2N2222A;Is0=" + Formatted(1.401902223600001e-14) + "A;" + gains);
    EXPECT_EQ(qimtra::CurrentLanguage(), 7);
    EXPECT_EQ(Summary(1), "PNP 2N2907A;Is0=" + Formatted(1.401902223600001e-14) + "A;" + gains);
    EXPECT_EQ(Summary(2).rfind("PNP ODD;", 0), 0u);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(Info, InfoCompoUsesTheMathLibrarysFormatter)
{
    // Loads the real math library in place of the fixture's, so the exact text of Is0 is not known
    // beforehand. The test checks the parts around it and then reads the number back.
    OpenWith({Npn("2N2222A")}, kTabor, platform::SharedLibraryFile("quorvis"));
    const std::string summary = Summary(0);
    const std::string head = "NPN 2N2222A;Is0=";
    // These two have to be assertions that stop the test, because the substr below relies on both
    // positions.
    ASSERT_EQ(summary.rfind(head, 0), 0u) << summary;
    const size_t unit = summary.find("A;BF=");
    ASSERT_NE(unit, std::string::npos) << summary;
    EXPECT_NE(summary.find(";BR=", unit), std::string::npos) << summary;
    EXPECT_EQ(summary.back(), ';') << summary;
    // The number before the unit is the math library's text of IS0 (worked out
    // in the creation tests): it reads back as that value to its four digits.
    const std::string number = summary.substr(head.size(), unit - head.size());
    EXPECT_EQ(number.find('<'), std::string::npos) << "not the fixture's formatter: " << number;
    const platform::ModuleHandle quorvis =
        platform::LoadModule(qimtest::BinaryPath(platform::SharedLibraryFile("quorvis")));
    auto* read = platform::FindEntryAs<StrQimToFloatFn>(quorvis, "StrQimToFloat");
    ASSERT_NE(read, nullptr);
    // The tolerance is a thousandth of the value. Rounding to four digits, such as 1.402e-14, is
    // off by about 0.00007 of it and passes.
    EXPECT_NEAR(read(platform::FromUtf8(number).c_str()), 1.401902223600001e-14, 1e-3 * 1.4019e-14) << number;
}

TEST_F(Info, InfoCompoNeedsTheFormatterBeforeStoringTheLanguage)
{
    OpenWith({Npn("T")}, kTabor, MathWithoutFormatter());
    // A language other than the 7 asked for below, so that a premature store would show.
    qimtra::SetCurrentLanguage(12);
    EXPECT_EQ(Summary(0, 7), "#");
    EXPECT_EQ(Lines(), std::vector<std::string>{"0101;QimTra.dll;FloatToStrQim=nil, error = 11"});
    EXPECT_EQ(qimtra::CurrentLanguage(), 12);
}

TEST_F(Info, InfoCompoReportsEveryFailureAndLeavesTheBuffer)
{
    struct Case {
        std::string what;
        std::vector<Stored> records;
        std::string tabor;
        uint16_t numCompo;
        std::string line;
    };
    // A missing CloseDB leaves the buffer untouched here, although the image services still
    // deliver in that case. In the last row, numCompo 1 counts from 0 and so is reported as record
    // 2.
    const Case cases[] = {
        {"LoadDB", {Npn("T")}, FakeTabor("LoadDB"), 0, "0101;QimTra.dll; LoadDB=nil, error = 65"},
        {"ReadNumDB", {Npn("T")}, FakeTabor("ReadNumDB"), 0, "0101;QimTra.dll; ReadNumDB=nil, error = 66"},
        {"ReadPCharDB", {Npn("T")}, FakeTabor("ReadPCharDB"), 0, "0101;QimTra.dll; ReadPCharDB=nil, error = 67"},
        {"CloseDB", {Npn("T")}, FakeTabor("CloseDB"), 0, "0101;QimTra.dll; CloseDB=nil, error = 68"},
        {"fault", {With(Npn("T"), 16, 0)}, kTabor, 0, "0101;QimTra.dll;! Except"},
        {"beyond", {Npn("T")}, kTabor, 1, "0101;QimTra.dll;DBTrans.xml: record 2 does not exist (1 records)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        OpenWith(test.records, test.tabor);
        EXPECT_EQ(Summary(test.numCompo), "#");
        EXPECT_EQ(Lines(), std::vector<std::string>{test.line});
        EXPECT_TRUE(host->window.AllBuffersReturned());
    }
    std::u16string buffer(100, u'#');
    // Only component 0 exists. The log still holds the line of the last case in the table, hence
    // two lines in the check below.
    InfoCompo(nullptr, 5, 0, &host->components, nullptr, nullptr, buffer.data(), 100, 9);
    EXPECT_EQ(buffer, std::u16string(100, u'#'));
    EXPECT_EQ(Lines().size(), 2u) << "an index outside the components is reported";
}

TEST_F(Info, InfoCompoHonoursTheCapacity)
{
    OpenWith({Pnp("2N2907A")});
    const std::string summary = Summary(0);
    ClearLines();
    CheckCapacities(qimtest::Utf16(summary), [&](char16_t* buffer, int32_t size) {
        InfoCompo(nullptr, 0, 0, &host->components, nullptr, nullptr, buffer, size, 9);
    });
    // A null buffer is passed over silently, even with a size of 100: no line is logged.
    InfoCompo(nullptr, 0, 0, &host->components, nullptr, nullptr, nullptr, 100, 9);
    EXPECT_TRUE(Lines().empty());
}

TEST(GeneralDecimal, GivesTheShortestFormWithAtMostFifteenDigits)
{
    // Exponents appear once a number needs more than 15 digits before the point or is below
    // 0.0001: 100000 stays plain while 1e15, with 16 digits, does not. Rounding is at the
    // fifteenth significant digit, so 216.39694377624153 ends in 242. Trailing zeros are dropped.
    const std::pair<double, std::string> cases[] = {
        {100.0, "100"},
        {100000.0, "100000"},
        {1e15, "1e+15"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {0.1 + 0.2, "0.3"},  // 0.30000000000000004 has 17 digits
        {216.39694377624153, "216.396943776242"},
        {5.241431185122454, "5.24143118512245"},
        {1e-20, "1e-20"},
        {1.5e20, "1.5e+20"},
        {123456789012345678.0, "1.23456789012346e+17"},
        {-2.5, "-2.5"},
        {0.0, "0"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(Text(qimtra::GeneralDecimal(value).c_str()), text) << value;
    EXPECT_EQ(Text(qimtra::GeneralDecimal(std::numeric_limits<double>::quiet_NaN()).c_str()), "nan");
}
