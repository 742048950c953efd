/*
 * Checks how an already placed transistor is reloaded: ChangeCompo, OpenCompo and NumChgCompo run
 * against a small database written for each test. The usual path is to place component 0, create
 * it with MakeCompo, save the resulting data block, overwrite it with a marker and then call the
 * function under test. Comparing the block with the saved copy or with the marker tells a reload
 * from a refusal. These functions return false on success and true on failure, the reverse of
 * MakeCompo, so the expectations read the other way round.
 */
#include <cstring>

#include "contract/PluginExports.h"
#include "plugin/ModuleState.h"
#include "tests/components/ComponentFixture.h"

using namespace comptest;

namespace {

// The value has an exact binary form, so the tests can compare it with == after it has been
// stored.
constexpr double kScribble = 77.25;

class Change : public ComponentTest {
protected:
    // Three stored transistors: two NPN that differ in their junction area, one PNP.
    void OpenThree(const std::string& tabor = kTabor)
    {
        // Field 29 tells the two NPN records apart after a reload. Indexes count from 0, so N2 is
        // 1 and the PNP is 2.
        OpenWith({Npn("N1"), With(Npn("N2"), 29, 5e-8), Pnp("P3")}, tabor);
    }
    // Component 0 created from record n + 1, then its data block scribbled over
    // but for the type.
    AComposant& Created(uint16_t n)
    {
        // The block is saved before it is overwritten, and all 67 entries are saved, so that a
        // later memcmp also covers the entries behind the 46 a reload fills. Entry 0 keeps the
        // type, which NumChgCompo needs to compare with the type of the target record.
        AComposant& c = Place(n);
        EXPECT_TRUE(Make());
        std::memcpy(made_, Dpt(), sizeof made_);
        for (int k = 1; k < 46; ++k)
            Dpt()[k] = kScribble;
        ClearLines();
        return c;
    }
    bool ChangeNow(uint16_t language = 9)
    {
        return ChangeCompo(nullptr, 0, 0, &host->components, &host->table, &host->parameters, language);
    }
    bool NumChg(bool change, int32_t k, int32_t n)
    {
        return NumChgCompo(nullptr, 0, 0, &host->components, &host->table, &host->parameters, change, k, n);
    }
    // Looks at the same entries 1 to 45 that Created overwrites; entry 0 is left out because it
    // still holds the type.
    bool Scribbled() const
    {
        for (int k = 1; k < 46; ++k)
            if (host->DataBlock(0)[k] != kScribble)
                return false;
        return true;
    }
    // 67 doubles of 8 bytes make the 536 bytes that ChangeCompo records in RLgPtr.
    double made_[67];
};

// Index of the table entries the harness builds: qimtra, quorvis, tabor.
constexpr int32_t kOwnList = 0;
constexpr int32_t kOtherList = 2;

}  // namespace

TEST_F(Change, ChangeCompoReloadsTheDataAndRenumbersThePins)
{
    OpenThree();
    AComposant& c = Created(1);
    platform::SetFieldText(c.ADonne[0], 16, u"SECB");
    // The type text and the recorded length are spoiled because the call must restore them; BX is
    // spoiled because the call must leave it alone.
    c.RTypCompo[0] = u'X';
    c.RLgPtr = 0;
    c.BX = 40;
    // A different language is set first, so that the 12 found afterwards can only come from the
    // call.
    qimtra::SetCurrentLanguage(9);
    EXPECT_FALSE(ChangeNow(12));
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(qimtra::CurrentLanguage(), 12);
    EXPECT_EQ(std::memcmp(made_, Dpt(), sizeof made_), 0) << "the block as creation filled it";
    EXPECT_EQ(Dpt()[29], 5e-8);
    EXPECT_EQ(c.RLgPtr, 536);
    EXPECT_EQ(std::u16string_view(c.RTypCompo, 3), u"Tra");
    EXPECT_EQ(c.BX, 40) << "the geometry is not reset";
    // In "SECB" the letters stand at S 1, E 2, C 3 and B 4, which gives the leads 3, 4 and 2.
    EXPECT_EQ(c.RBorne[0].Broche, 3);  // NPN: collector, base, emitter of S E C B
    EXPECT_EQ(c.RBorne[1].Broche, 4);
    EXPECT_EQ(c.RBorne[2].Broche, 2);
}

TEST_F(Change, OpenCompoIsChangeCompo)
{
    OpenThree();
    AComposant& c = Created(2);
    platform::SetFieldText(c.ADonne[0], 16, u"BCES");
    EXPECT_FALSE(OpenCompo(nullptr, 0, &host->components, &host->table, &host->parameters, 7));
    EXPECT_EQ(qimtra::CurrentLanguage(), 7);
    EXPECT_EQ(std::memcmp(made_, Dpt(), sizeof made_), 0);
    EXPECT_EQ(c.RBorne[0].Broche, 3);  // PNP: emitter, base, collector of B C E S
    EXPECT_EQ(c.RBorne[1].Broche, 1);
    EXPECT_EQ(c.RBorne[2].Broche, 2);
}

TEST_F(Change, ChangeCompoNeitherChecksTheFieldsNorTouchesOtherTypesLeads)
{
    // Type 1.5 is neither NPN nor PNP, and a zero in field 30 would make MakeCompo fail with an
    // error line. ChangeCompo accepts both, and the preset leads 7, 8 and 9 show that it writes no
    // pin numbers for such a type.
    OpenWith({With(With(Npn("T"), 30, 0), 0, 1.5)});
    AComposant& c = Place(0);
    c.RBorne[0].Broche = 7;
    c.RBorne[1].Broche = 8;
    c.RBorne[2].Broche = 9;
    EXPECT_FALSE(ChangeNow());
    EXPECT_TRUE(Lines().empty()) << "only creation checks the fields";
    EXPECT_EQ(Dpt()[30], 0.0);
    EXPECT_EQ(c.RBorne[0].Broche, 7);
    EXPECT_EQ(c.RBorne[1].Broche, 8);
    EXPECT_EQ(c.RBorne[2].Broche, 9);
}

TEST_F(Change, ChangeCompoFailuresChangeOnlyTheTypeText)
{
    struct Case {
        std::string what;
        std::vector<Stored> records;
        std::string tabor;
        uint16_t numCompo;
        std::string line;  // "" when only a fragment is known
        std::string fragment;
    };
    // The "fault" row sets the doping in field 2 to zero, which ends in a division by zero. The
    // "beyond" row asks for index 1 in a database of one record, and the message counts from 1,
    // hence "record 2".
    const Case cases[] = {
        {"LoadDB", {Npn("T")}, FakeTabor("LoadDB"), 0, "0101;QimTra.dll; LoadDB=nil, error = 59", ""},
        {"ReadNumDB", {Npn("T")}, FakeTabor("ReadNumDB"), 0, "0101;QimTra.dll; ReadNumDB=nil, error = 60", ""},
        {"CloseDB", {Npn("T")}, FakeTabor("CloseDB"), 0, "0101;QimTra.dll; CloseDB=nil, error = 61", ""},
        {"fault", {With(Npn("T"), 2, 0)}, kTabor, 0, "0101;QimTra.dll;! Except", ""},
        {"beyond", {Npn("T")}, kTabor, 1, "", "record 2"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        OpenWith(test.records, test.tabor);
        AComposant& c = Place(test.numCompo);
        c.RTypCompo[0] = u'X';
        c.RBorne[0].Broche = 5;
        for (int k = 0; k < 67; ++k)
            Dpt()[k] = kScribble;
        // The snapshot is taken after the type text and a lead were spoiled. With only the type
        // text put right in the copy, a comparison of the whole record proves that a failed call
        // changed nothing else in it.
        const AComposant before = c;
        EXPECT_TRUE(ChangeNow());
        const std::vector<std::string> lines = Lines();
        ASSERT_EQ(lines.size(), 1u);
        if (!test.line.empty())
            EXPECT_EQ(lines[0], test.line);
        else
            EXPECT_NE(lines[0].find(test.fragment), std::string::npos) << lines[0];
        EXPECT_TRUE(host->window.AllBuffersReturned());
        AComposant expected = before;
        platform::SetFieldText(expected.RTypCompo, 10, u"Tra");
        EXPECT_EQ(std::memcmp(&expected, &c, sizeof c), 0);
        EXPECT_TRUE(Scribbled());
    }
}

TEST_F(Change, ChangeCompoRefusesBadComponents)
{
    OpenThree();
    // Each bad component must give exactly one line: a block length too short for the data, a
    // missing block, an index outside the array, and no arrays at all.
    Place(0).RLgPtr = 8;
    EXPECT_TRUE(ChangeNow());
    EXPECT_EQ(Lines().size(), 1u);
    ClearLines();
    Place(0).RPtr = nullptr;
    EXPECT_TRUE(ChangeNow());
    EXPECT_EQ(Lines().size(), 1u);
    ClearLines();
    EXPECT_TRUE(ChangeCompo(nullptr, 9, 0, &host->components, &host->table, &host->parameters, 9));
    EXPECT_EQ(Lines().size(), 1u);
    ClearLines();
    EXPECT_TRUE(ChangeCompo(nullptr, 0, 0, nullptr, nullptr, nullptr, 9));
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(Change, NumChgCompoMovesToAnotherTransistorOfTheSameType)
{
    OpenThree();
    AComposant& c = Created(0);
    EXPECT_FALSE(NumChg(true, kOwnList, 1));
    EXPECT_EQ(c.RNumCompo, 1);
    EXPECT_EQ(Dpt()[29], 5e-8) << "reloaded from the new record";
    EXPECT_TRUE(Lines().empty());
}

TEST_F(Change, NumChgCompoKeepsTheRecordWhenNoMoveApplies)
{
    struct Case {
        const char* what;
        bool change;
        int32_t k;
        int32_t n;
    };
    // Every row fails to qualify for the move in its own way, yet the call still succeeds and
    // reloads record 0. In the last row, index 2 is the PNP while the component is an NPN.
    const Case cases[] = {
        {"no change asked", false, kOwnList, 1},
        {"same record", true, kOwnList, 0},
        {"no list", true, -1, 1},
        {"another library's list", true, kOtherList, 1},
        {"type change refused", true, kOwnList, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        OpenThree();
        AComposant& c = Created(0);
        EXPECT_FALSE(NumChg(test.change, test.k, test.n));
        EXPECT_EQ(c.RNumCompo, 0);
        EXPECT_EQ(std::memcmp(made_, Dpt(), sizeof made_), 0) << "reloaded from the present record";
        EXPECT_TRUE(Lines().empty());
    }
}

TEST_F(Change, NumChgCompoReportsMissingEntriesWithoutReloading)
{
    // The numbers 62 to 64 differ from the 59 to 61 of ChangeCompo, so the line tells which
    // function stopped. With CloseDB missing the new number 1 is already stored, while the two
    // earlier failures leave it at 0.
    const std::tuple<std::string, std::string, uint16_t> cases[] = {
        {"LoadDB", "0101;QimTra.dll; LoadDB=nil, error = 62", 0},
        {"ReadNumDB", "0101;QimTra.dll; ReadNumDB=nil, error = 63", 0},
        {"CloseDB", "0101;QimTra.dll; CloseDB=nil, error = 64", 1},
    };
    for (const auto& [entry, line, numAfter] : cases) {
        SCOPED_TRACE(entry);
        OpenThree(FakeTabor(entry));
        // The component is only placed, not created, because MakeCompo would itself fail with an
        // entry missing from the library.
        AComposant& c = Place(0);
        for (int k = 0; k < 46; ++k)
            Dpt()[k] = kScribble;
        Dpt()[0] = 1.0;  // an NPN, like the record it moves to
        c.RTypCompo[0] = u'X';
        EXPECT_TRUE(NumChg(true, kOwnList, 1));
        EXPECT_EQ(Lines(), std::vector<std::string>{line});
        EXPECT_EQ(Component().RNumCompo, numAfter);
        EXPECT_EQ(Component().RTypCompo[0], u'X') << "ChangeCompo was not called";
        EXPECT_EQ(Dpt()[5], kScribble);
    }
}

TEST_F(Change, NumChgCompoRefusesBadArguments)
{
    OpenThree();
    // With three records, 3 is the first index past the end; 70000 does not fit in 16 bits and
    // must not be cut down to a smaller number.
    for (int32_t n : {3, -2, 70000}) {
        SCOPED_TRACE(n);
        Created(0);
        EXPECT_TRUE(NumChg(true, kOwnList, n));
        EXPECT_EQ(Lines().size(), 1u);
        EXPECT_EQ(Component().RNumCompo, 0);
        EXPECT_TRUE(Scribbled());
    }
    // The table has three libraries, so list index 17 is outside it and is refused, unlike -1,
    // which simply means that no move is made.
    Created(0);
    EXPECT_TRUE(NumChg(true, 17, 1));
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(host->window.AllBuffersReturned());
}
