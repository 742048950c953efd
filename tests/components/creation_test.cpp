/*
 * Checks how a component is built from a stored record: PointCompo sets the symbol geometry, and
 * MakeCompo reads the record, computes gains and saturation current, fills the data block and
 * numbers the leads. Tests fill the block with a marker before the call, so that they can tell how
 * far a failed call got. The order matters: geometry is reset first, then faulty fields and
 * arithmetic faults stop the call before the block is written, and the zero checks come after the
 * block and leads are filled. MakeCompo returns true on success and otherwise reports one line to
 * the host window.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "contract/SharedArray.h"
#include "plugin/Creation.h"
#include "contract/PluginExports.h"
#include "plugin/ModuleState.h"
#include "platform/Text.h"
#include "tests/components/ComponentFixture.h"

using namespace comptest;

namespace {

// Has an exact binary form, so an untouched entry compares equal with ==.
constexpr double kSentinel = -12345.5;
const std::string kExcept = "0101;QimTra.dll;! Except";

// Covers all 67 entries, including 46 to 66, which MakeCompo must leave to the host.
void FillSentinel(double* Dpt)
{
    for (int k = 0; k < 67; ++k)
        Dpt[k] = kSentinel;
}

// One changed entry is enough to give false; a NaN counts as changed too, because it compares
// unequal to the marker.
bool Untouched(const double* Dpt)
{
    for (int k = 0; k < 67; ++k)
        if (Dpt[k] != kSentinel)
            return false;
    return true;
}

// Lead order depends on the type: collector, base, emitter for an NPN and emitter, base, collector
// for a PNP. "EBCS" therefore gives 3, 2, 1 or 1, 2, 3.
std::array<int, 3> Leads(const AComposant& c)
{
    return {c.RBorne[0].Broche, c.RBorne[1].Broche, c.RBorne[2].Broche};
}

}  // namespace

TEST(PointCompo, SetsTheSymbolGeometryAndNothingElse)
{
    AComposant before;
    // A byte pattern in the whole record makes a write to any field visible, even one that stores
    // zero.
    std::memset(&before, 0xAB, sizeof before);
    AComposant after = before;
    PointCompo(&after);
    EXPECT_EQ(after.BX, 16);
    EXPECT_EQ(after.BY, 16);
    EXPECT_EQ(after.RNbBorn, 3);
    // The three leads lie on the edge of the 16 by 16 symbol, where 15 is the last coordinate.
    const int pins[3][2] = {{8, 0}, {0, 8}, {8, 15}};
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(after.RBorne[p].X, pins[p][0]);
        EXPECT_EQ(after.RBorne[p].Y, pins[p][1]);
        EXPECT_EQ(after.RBorne[p].Broche, 0);
    }
    // Restore the fields that may change; every other byte must be as before.
    after.BX = before.BX;
    after.BY = before.BY;
    after.RNbBorn = before.RNbBorn;
    // Putting the old values back turns the final memcmp into a check that no other byte was
    // written.
    for (int p = 0; p < 3; ++p) {
        after.RBorne[p].X = before.RBorne[p].X;
        after.RBorne[p].Y = before.RBorne[p].Y;
        after.RBorne[p].Broche = before.RBorne[p].Broche;
    }
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    PointCompo(nullptr);  // a null record is ignored
}

TEST_F(ComponentTest, MakeCompoPlacesEveryTransistorOfTheSampleDatabase)
{
    folders_.push_back(qimtest::TemporaryDatabaseFolder());
    Open(folders_.back());
    for (uint16_t n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        AComposant& c = Place(n);
        // The type text starts out filled with a non-zero pattern, so the zeros expected in units
        // 3 to 9 must come from the call. The pad byte has to keep its own value, which shows that
        // the clearing does not spill into it.
        std::memset(c.RTypCompo, 0x55, sizeof c.RTypCompo);
        c.pad26[0] = 0x77;
        FillSentinel(Dpt());
        ASSERT_TRUE(Make()) << (Lines().empty() ? "" : Lines().front());
        EXPECT_TRUE(Lines().empty());
        EXPECT_EQ(std::u16string_view(c.RTypCompo, 3), u"Tra");
        for (int u = 3; u < 10; ++u)
            EXPECT_EQ(c.RTypCompo[u], 0);
        EXPECT_EQ(c.pad26[0], 0x77);
        EXPECT_EQ(c.BX, 16);
        EXPECT_EQ(c.RNbBorn, 3);
        const double type = Dpt()[0];
        ASSERT_TRUE(type == 1.0 || type == 2.0);
        EXPECT_EQ(Leads(c), (type == 1.0 ? std::array<int, 3>{3, 2, 1} : std::array<int, 3>{1, 2, 3}));
        // The three derived values have to be usable for each sample transistor, whatever its
        // type; the exact figures are checked for one record in the next test.
        for (int k = 43; k <= 45; ++k)
            EXPECT_TRUE(std::isfinite(Dpt()[k]) && Dpt()[k] > 0) << k;
        for (int k = 46; k < 67; ++k)
            EXPECT_EQ(Dpt()[k], kSentinel) << "entry " << k << " belongs to the host";
    }
}

TEST_F(ComponentTest, MakeCompoDerivesTheGainsAndSaturationCurrent)
{
    // The tested record is the second one, so the lookup has to get past the first to reach it.
    OpenWith({Npn("FIRST"), Npn("2N2222A")});
    Place(1);
    ASSERT_TRUE(Make());

    // The construction data of the record, worked through by hand.
    const double q = 1.6e-19, twoKT = 8.28e-21;
    // These repeat fields of the NPN record by hand, so that the expected results do not pass
    // through the code under test. The 8.28e-21 above is 2 times 1.38e-23 times 300 K.
    const double DN = 0.002, NB = 1e23, LE = 1e-6, WB = 8e-7, DP = 2e-4, LC = 1.41e-5, WE = 5e-7;
    const double NE = 2e25, NC = 5e21, LB = 8.4e-6, Wc = 1e-5, S = 3.7e-8, C = 4.7e21, Eg = 1.12;
    // The exponent is 1.12 * 1.6e-19 / 8.28e-21, about 21.64, which gives ni near 9.74e15. Its
    // square divided by NB makes nb0 about 9.5e8.
    const double ni = C * std::pow(300.0, 1.5) * std::exp(-Eg * q / twoKT);
    const double nb0 = ni * ni / NB, pe0 = ni * ni / NE, pc0 = ni * ni / NC;
    const double betaF =
        1 / (DP * pe0 * WB / (DN * nb0 * LE) / std::tanh(WE / LE) * std::sinh(WB / LB) + std::cosh(WB / LB) - 1);
    // The reverse gain is not a plain swap of emitter for collector: besides pc0, LC and Wc, the
    // first product takes LB where the forward gain takes WB.
    const double betaR =
        1 / (DP * pc0 * LB / (DN * nb0 * LC) / std::tanh(Wc / LC) * std::sinh(WB / LB) + std::cosh(WB / LB) - 1);
    const double is0 = q * S * DN * nb0 / (LB * std::sinh(WB / LB));
    // The tolerance is relative to each value, because the results range from about 216 down to
    // about 1.4e-14 and one absolute limit could not serve them all.
    EXPECT_NEAR(Dpt()[43], betaF, 1e-12 * betaF);
    EXPECT_NEAR(Dpt()[44], betaR, 1e-12 * betaR);
    EXPECT_NEAR(Dpt()[45], is0, 1e-12 * is0);
    // The same values from an outside calculation.
    EXPECT_NEAR(Dpt()[43], 216.39694377624153, 1e-9);
    EXPECT_NEAR(Dpt()[44], 5.241431185122454, 1e-11);
    EXPECT_NEAR(Dpt()[45], 1.401902223600001e-14, 1e-25);

    const std::vector<double> numbers = NpnNumbers();
    // The 43 stored numbers must arrive unchanged to the last bit, after being written to the file
    // as text and read back.
    for (int k = 0; k < 43; ++k)
        EXPECT_EQ(Dpt()[k], numbers[k]) << k;
}

// One row holds the pin letters, the value of field 0 that sets the type, and the lead numbers
// expected in lead order.
struct PinCase {
    const char16_t* pins;
    double type;
    std::array<int, 3> leads;
};

TEST_F(ComponentTest, MakeCompoNumbersThePinsFromTheLetters)
{
    // A lead number is the position of its letter counted from 1, in either case, and other
    // characters only take up a place. When a letter repeats, the last one counts: in "CBEE" the
    // emitter is 4, not 3. In "BxyC?E" the letters give C 4, B 1 and E 6.
    const PinCase cases[] = {
        {u"EBCS", 1, {3, 2, 1}},  {u"EBCS", 2, {1, 2, 3}},  {u"ebcs", 1, {3, 2, 1}},
        {u"ebcs", 2, {1, 2, 3}},  {u"CBEE", 1, {1, 2, 4}},  {u"CBEE", 2, {4, 2, 1}},
        {u"BxyC?E", 1, {4, 1, 6}}, {u"SCBE", 2, {4, 3, 2}},
        // A missing letter gives lead number 0.
        {u"BE", 1, {0, 1, 2}},    {u"", 2, {0, 0, 0}},      {u"xyz", 1, {0, 0, 0}},
        // Neither NPN nor PNP: the lead numbers stay 0.
        {u"EBCS", 1.5, {0, 0, 0}}, {u"EBCS", 0, {0, 0, 0}},
    };
    for (const PinCase& test : cases) {
        SCOPED_TRACE(Text(test.pins) + " type " + std::to_string(test.type));
        OpenWith({With(Npn("T"), 0, test.type)});
        AComposant& c = Place(0, test.pins);
        // The leads start at 9, so a 0 in the result has been written by the call. A type that is
        // neither 1 nor 2 still counts as a successful placement.
        c.RBorne[0].Broche = c.RBorne[1].Broche = c.RBorne[2].Broche = 9;
        EXPECT_TRUE(Make());
        EXPECT_EQ(Leads(c), test.leads);
    }
}

TEST_F(ComponentTest, MakeCompoReadsAtMostSixteenPinLetters)
{
    OpenWith({Npn("T")});
    AComposant& c = Place(0);
    // A full field has no terminator; the next value must not be read as letters.
    const char16_t full[16] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x',
                               u'x', u'x', u'x', u'x', u'B', u'x', u'x', u'E'};
    // Copies all 16 units without a terminator. B at position 13 and E at 16 must be found, while
    // the C in the next value must not, so the collector stays 0.
    std::memcpy(c.ADonne[0], full, sizeof full);
    platform::SetFieldText(c.ADonne[1], 16, u"C");
    EXPECT_TRUE(Make());
    EXPECT_EQ(Leads(c), (std::array<int, 3>{0, 13, 16}));
}

// The changes are applied one after another to the same record, and the line names the single
// field that must be reported.
struct CheckCase {
    std::vector<std::pair<int, double>> changes;
    std::string line;
};

TEST_F(ComponentTest, MakeCompoChecksTheRecordInOrder)
{
    // Rows with several zeros fix the order of the checks: 25 is reported before 41, 38 before 42,
    // 30 before both 41 and 42, and 41 before 42. The order in which a row lists its changes plays
    // no part.
    const CheckCase cases[] = {
        {{{25, 0}}, "0101;QimTra.dll;!Error Data[25]=0"},
        {{{41, 0}, {25, 0}}, "0101;QimTra.dll;!Error Data[25]=0"},
        {{{42, 0}, {38, 0}}, "0101;QimTra.dll;!Error Data[38]=0"},
        {{{30, 0}, {41, 0}, {42, 0}}, "0101;QimTra.dll;!Error Data[30]=0"},
        {{{42, 0}, {41, 0}}, "0101;QimTra.dll;!Error Data[41]=0"},
        {{{42, 0}}, "0101;QimTra.dll;!Error Data[42]=0"},
    };
    for (const CheckCase& test : cases) {
        SCOPED_TRACE(test.line);
        Stored record = Pnp("T");
        for (auto [index, value] : test.changes)
            record = With(record, index, value);
        OpenWith({record});
        AComposant& c = Place(0);
        EXPECT_FALSE(Make());
        ASSERT_EQ(Lines(), std::vector<std::string>{test.line});
        EXPECT_EQ(host->window.messages.back().lParam, 3) << "a fixed line";
        // What was written before the checks stays.
        EXPECT_EQ(Dpt()[0], 2.0);
        EXPECT_EQ(Leads(c), (std::array<int, 3>{1, 2, 3}));
        // Even the zero that caused the refusal has been copied into the block, since these checks
        // run after the data is written.
        for (auto [index, value] : test.changes)
            EXPECT_EQ(Dpt()[index], value);
    }
}

TEST_F(ComponentTest, MakeCompoRefusesARecordThatCannotBeSimulated)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<std::pair<int, double>> changes;
        std::string reason;
    };
    const std::string prefix = "0101;QimTra.dll;MakeCompo: record 1 cannot be simulated: field ";
    // Infinity and NaN are refused in the fields tried here, while the sign is checked only for
    // some kinds of field. In the last row fields 42, 20 and 8 are all faulty, and field 8 is
    // reported because it has the lowest index.
    const Case cases[] = {
        {{{36, inf}}, "36 NiC = inf, not a finite number"},
        {{{5, -inf}}, "5 DP = -inf, not a finite number"},
        {{{25, nan}}, "25 NCL = nan, not a finite number"},
        {{{2, nan}}, "2 NB = nan, not a finite number"},
        {{{2, -1e23}}, "2 NB = -1e+23, a doping cannot be negative"},
        {{{9, -5e21}}, "9 NC = -5e+21, a doping cannot be negative"},
        {{{10, -5e-9}}, "10 TauE = -5e-09, a lifetime cannot be negative"},
        {{{1, -0.002}}, "1 DN = -0.002, a diffusion constant cannot be negative"},
        {{{16, -8e-6}}, "16 LB = -8e-06, a diffusion length cannot be negative"},
        {{{7, -5e-7}}, "7 WE = -5e-07, a width cannot be negative"},
        {{{29, -3.7e-8}}, "29 S = -3.7e-08, an area cannot be negative"},
        {{{20, -10}}, "20 RB = -10, a series resistance cannot be negative"},
        // The first faulty field in index order; before the zero checks.
        {{{42, 0}, {20, -1}, {8, inf}}, "8 NE = inf, not a finite number"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.reason);
        Stored record = Npn("T");
        for (auto [index, value] : test.changes)
            record = With(record, index, value);
        OpenWith({record});
        AComposant& c = Place(0);
        FillSentinel(Dpt());
        EXPECT_FALSE(Make());
        ASSERT_EQ(Lines(), std::vector<std::string>{prefix + test.reason});
        // Unlike the zero checks, this refusal comes before the block is filled and the pins are
        // numbered, so the marker survives and the leads hold the 0 from the geometry reset.
        EXPECT_TRUE(Untouched(Dpt()));
        EXPECT_EQ(Leads(c), (std::array<int, 3>{0, 0, 0}));
    }
    // Negative values of other fields are not refused here: a negative
    // Early voltage or leakage current is placed as before.
    for (int index : {26, 39, 21}) {
        SCOPED_TRACE(index);
        OpenWith({With(Npn("T"), index, -1.0)});
        Place(0);
        EXPECT_TRUE(Make());
        EXPECT_TRUE(Lines().empty());
    }
}

TEST_F(ComponentTest, MakeCompoReportsArithmeticFaultsBeforeWritingTheDataBlock)
{
    // These values are finite and pass the field check, then fail in the formulas. For example,
    // -1e5 in field 37 gives an exponent near 1.9e6, while exp overflows a double just above 709.
    // A width of 1e6 over a diffusion length of 8.4e-6 gives a ratio near 1.2e11, far too large
    // for sinh and cosh.
    const std::vector<std::pair<int, double>> faults = {
        {2, 0},        // NB: division by zero
        {16, 0},       // LB: division by zero in WB / LB
        {3, 0},        // LE
        {6, 0},        // LC
        {37, -1e5},    // exp overflows
        {36, 1e300},   // ni squared overflows
        {4, 1e6},      // sinh and cosh of a huge ratio overflow
    };
    for (auto [index, value] : faults) {
        SCOPED_TRACE(index);
        OpenWith({With(Npn("T"), index, value)});
        AComposant& c = Place(0);
        // The preset 7 must become 0, which shows that the geometry reset had run before the
        // fault.
        c.RBorne[1].Broche = 7;
        FillSentinel(Dpt());
        EXPECT_FALSE(Make());
        ASSERT_EQ(Lines(), std::vector<std::string>{kExcept});
        EXPECT_EQ(host->window.messages.back().lParam, 3);
        EXPECT_TRUE(Untouched(Dpt()));
        EXPECT_EQ(std::u16string_view(c.RTypCompo, 3), u"Tra");
        EXPECT_EQ(c.RBorne[1].Broche, 0) << "the geometry was reset first";
    }
}

TEST_F(ComponentTest, MakeCompoReportsMissingDatabaseEntries)
{
    // The numbers 78 to 80 belong to MakeCompo alone among the functions tested here. A missing
    // CloseDB also leaves the block untouched, although it is needed only after the record has
    // been read.
    const std::pair<std::string, std::string> cases[] = {
        {"LoadDB", "0101;QimTra.dll; LoadDB=nil, error = 78"},
        {"ReadNumDB", "0101;QimTra.dll; ReadNumDB=nil, error = 79"},
        {"CloseDB", "0101;QimTra.dll; CloseDB=nil, error = 80"},
    };
    for (const auto& [entry, line] : cases) {
        SCOPED_TRACE(entry);
        OpenWith({Npn("T")}, FakeTabor(entry));
        Place(0);
        FillSentinel(Dpt());
        EXPECT_FALSE(Make());
        EXPECT_EQ(Lines(), std::vector<std::string>{line});
        EXPECT_TRUE(host->window.AllBuffersReturned());
        EXPECT_TRUE(Untouched(Dpt()));
    }
}

TEST_F(ComponentTest, MakeCompoRefusesBadInputWithAReport)
{
    OpenWith({Npn("A"), Npn("B"), Npn("C")});
    // Runs one refusal and checks that it gives a single matching line and leaves the block alone.
    // The ASSERT leaves only this lambda, so the following cases still run after a failure.
    auto expectRefused = [&](const char* what, const std::string& fragment, auto&& call) {
        SCOPED_TRACE(what);
        ClearLines();
        FillSentinel(Dpt());
        EXPECT_FALSE(call());
        const std::vector<std::string> lines = Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(fragment), std::string::npos) << lines[0];
        EXPECT_TRUE(host->window.AllBuffersReturned());
        EXPECT_TRUE(Untouched(Dpt()));
    };
    Place(3);
    expectRefused("record beyond the database", "record 4", [&] { return Make(); });
    // The number shown is one more than the index, so 65535 must appear as 65536 and not wrap
    // round to 0 in 16 bits.
    Place(65535);
    expectRefused("largest record number", "record 65536", [&] { return Make(); });
    Place(0);
    expectRefused("null data block", "MakeCompo", [&] {
        return MakeCompo(nullptr, 0, &host->components, &host->table, &host->parameters, nullptr, 9);
    });
    // 360 bytes hold 45 doubles, entries 0 to 44, which is one short of entry 45 with the
    // saturation current.
    Component().RLgPtr = 360;
    expectRefused("block recorded too short", "too short", [&] { return Make(); });
    Component().RLgPtr = 0;
    Component().RPtr = nullptr;
    expectRefused("component without block", "MakeCompo", [&] { return Make(); });
    expectRefused("index outside the components", "MakeCompo", [&] {
        return MakeCompo(nullptr, 2, &host->components, &host->table, &host->parameters, Dpt(), 9);
    });
    expectRefused("no component array", "MakeCompo", [&] {
        return MakeCompo(nullptr, 0, nullptr, nullptr, nullptr, Dpt(), 9);
    });
    // Here the pointer to the array is valid but the array it points to is null, a separate case
    // from passing no pointer at all.
    PTAc none = nullptr;
    expectRefused("empty component array", "MakeCompo", [&] {
        return MakeCompo(nullptr, 0, &none, nullptr, nullptr, Dpt(), 9);
    });
}

TEST_F(ComponentTest, MakeCompoRefusesARecordWithTooFewFields)
{
    Stored shortRecord = Npn("SHORT");
    // A record needs 43 numbers; this one is cut to 30, and the message must give the count that
    // was found.
    shortRecord.numbers.resize(30);
    OpenWith({shortRecord});
    Place(0);
    FillSentinel(Dpt());
    EXPECT_FALSE(Make());
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("30 numeric fields"), std::string::npos) << lines[0];
    EXPECT_TRUE(Untouched(Dpt()));
}

TEST_F(ComponentTest, MakeCompoLeavesTheLanguageAsItWas)
{
    OpenWith({Npn("T")});
    qimtra::SetCurrentLanguage(12);
    Place(0);
    // Language 9 is passed but 12 stays current, whereas ChangeCompo takes over the language it is
    // given. The null table and parameters show that MakeCompo can work without them.
    EXPECT_TRUE(MakeCompo(nullptr, 0, &host->components, nullptr, nullptr, Dpt(), 9));
    EXPECT_EQ(qimtra::CurrentLanguage(), 12);
}

TEST_F(ComponentTest, TheBuilderIsTheSameWithoutTheExportShell)
{
    OpenWith({Pnp("T")});
    Place(0, u"CBES");
    EXPECT_TRUE(qimtra::MakeCompoTr(nullptr, 0, &host->components, nullptr, nullptr, Dpt(), 9));
    EXPECT_EQ(Leads(Component()), (std::array<int, 3>{3, 2, 1}));
    // The builder throws on a bad index, while the exported MakeCompo reports such an index as a
    // line and returns false.
    EXPECT_THROW(qimtra::MakeCompoTr(nullptr, 5, &host->components, nullptr, nullptr, Dpt(), 9),
                 std::out_of_range);
}
