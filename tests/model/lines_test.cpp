// InitParTr and InitParCompo: the eight lines of an NPN and of a PNP as the
// equivalent circuit gives them, their links, the counters and the contract.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "model/CalParTr.h"
#include "model/InitParTr.h"
#include "contract/PluginExports.h"
#include "plugin/ModuleState.h"
#include "tests/model/ModelFixture.h"

using namespace qimtra;
using modeltest::Circuit;
using modeltest::DataBlock;

namespace {

constexpr uint32_t Own = modeltest::KindTransistor;

// Two placed transistors, Tra7 and Tra8, share one set of sample data, with entry 0 overwritten to
// choose the type: 1 for NPN, 2 for PNP, other values for a component that gets no model lines.
// The lines are filled with recognisable values beforehand, so both a missing write and a write
// too many show up.
struct Host : Circuit {
    explicit Host(double type = 1, int lines = 20) : Circuit(2, lines)
    {
        DataBlock d = modeltest::Sample2N2222A();
        d[0] = type;
        Place(0, 7, d);
        // Model lines must repeat this number in RNumCompo, while resistances carry 2; ExpectTable
        // tells the two apart by it.
        A[0].RNumCompo = 4;
        Place(1, 8, d);
        for (int k = 0; k < lines; ++k) {  // host-owned fields the lines must keep
            R[k].Sens = 5;
            R[k].Indice = static_cast<int16_t>(100 + k);
            R[k].RBorne[0].X = 11;
            R[k].RBorne[1].Y = 12;
            R[k].Rien2 = 77;
            // No table line may keep these: a resistance has to clear entries 1 to 9 to 0, and a
            // 7.0 left in a neighbouring line proves that it was not touched.
            std::fill(std::begin(R[k].RDonne), std::end(R[k].RDonne), 7.0);
        }
    }
    // The last argument decides which name the reports carry: InitParCompo for a null pointer,
    // InitParTr when the editor's parameters are passed.
    bool Init(uint16_t i, uint16_t& numR, uint16_t& rang, bool editeur = false)
    {
        return InitParTr(i, &numR, &A, &R, &rang, editeur ? &State().ParEd : nullptr);
    }
};

// One line as the tables write it: kind code, rank offset, host pins and links.
struct Link {
    uint32_t type;
    // Counted from 1 and added to the rank counter on entry: with Rang = 20, rank 2 means 22,
    // which is line +1.
    int rank;
    int pin;
};
// ExpectTable checks the fields of a line against these, while the node names serve only the walk
// along the links.
struct ExpectedLine {
    const char* element;
    uint32_t kind;
    double rdonne0;  // the model kind, or the Dpt entry of a resistance as a negative number
    // The transistor pin that this end of the line is wired to, or Internal when it ends on a node
    // inside the device.
    int16_t hostPin[2];
    Link link[2];
    const char* node[2];  // the node each pin lies on
};

constexpr int Internal = -1;

// Host pins 0, 1 and 2 are collector, base and emitter. A pin on the host side links to the other
// pin of its own line. An internal pin links to some pin on the same node: at C', pin 1 of line +0
// points to pin 0 of the core, and the core, the B-C junction and the B-C capacitance all point
// back to pin 1 of line +0.
const ExpectedLine kNpn[8] = {
    {"collector resistance", CodeRes, -18, {0, Internal}, {{CodeRes, 1, 1}, {Own, 2, 0}}, {"C", "C'"}},
    {"transport core", Own, 3, {Internal, Internal}, {{CodeRes, 1, 1}, {CodeRes, 3, 0}}, {"C'", "E'"}},
    {"emitter resistance", CodeRes, -19, {Internal, 2}, {{Own, 2, 1}, {CodeRes, 3, 0}}, {"E'", "E"}},
    {"B-C junction", Own, 1, {Internal, Internal}, {{CodeRes, 8, 1}, {CodeRes, 1, 1}}, {"B'", "C'"}},
    {"B-E junction", Own, 1, {Internal, Internal}, {{CodeRes, 8, 1}, {CodeRes, 3, 0}}, {"B'", "E'"}},
    {"B-C capacitance", Own, 2, {Internal, Internal}, {{CodeRes, 8, 1}, {CodeRes, 1, 1}}, {"B'", "C'"}},
    {"B-E capacitance", Own, 2, {Internal, Internal}, {{CodeRes, 8, 1}, {CodeRes, 3, 0}}, {"B'", "E'"}},
    {"base resistance", CodeRes, -20, {1, Internal}, {{CodeRes, 8, 1}, {Own, 7, 0}}, {"B", "B'"}},
};

// Host pin 0 is now the emitter and pin 2 the collector. The junctions and capacitances are turned
// round, with B' on pin 1 instead of pin 0, and the B-E line comes before the B-C line in each
// pair. Anything that addresses line +3 or +5 by number therefore has to know the type.
const ExpectedLine kPnp[8] = {
    {"emitter resistance", CodeRes, -19, {0, Internal}, {{CodeRes, 1, 1}, {Own, 2, 0}}, {"E", "E'"}},
    {"transport core", Own, 3, {Internal, Internal}, {{CodeRes, 1, 1}, {CodeRes, 3, 0}}, {"E'", "C'"}},
    {"collector resistance", CodeRes, -18, {Internal, 2}, {{Own, 2, 1}, {CodeRes, 3, 0}}, {"C'", "C"}},
    {"B-E junction", Own, 1, {Internal, Internal}, {{CodeRes, 1, 1}, {CodeRes, 8, 0}}, {"E'", "B'"}},
    {"B-C junction", Own, 1, {Internal, Internal}, {{CodeRes, 3, 0}, {CodeRes, 8, 0}}, {"C'", "B'"}},
    {"B-E capacitance", Own, 2, {Internal, Internal}, {{CodeRes, 1, 1}, {CodeRes, 8, 0}}, {"E'", "B'"}},
    {"B-C capacitance", Own, 2, {Internal, Internal}, {{CodeRes, 3, 0}, {CodeRes, 8, 0}}, {"C'", "B'"}},
    {"base resistance", CodeRes, -20, {Internal, 1}, {{Own, 7, 1}, {CodeRes, 8, 0}}, {"B'", "B"}},
};

void ExpectTable(Host& h, const ExpectedLine (&table)[8], double type)
{
    uint16_t numR = 10, rang = 20;
    ASSERT_TRUE(h.Init(0, numR, rang)) << ::testing::PrintToString(h.Lines());
    // NumR enters as the first line to fill and returns as the last one filled, 10 + 7. Rang
    // enters as the last rank given out and returns as the newest, 20 + 8. This is why one grows
    // by 7 and the other by 8 for the same eight lines.
    EXPECT_EQ(numR, 17);
    EXPECT_EQ(rang, 28);
    const double* D = h.Dpt(0);
    for (int k = 0; k < 8; ++k) {
        const RComposant& line = h.R[10 + k];
        const ExpectedLine& e = table[k];
        SCOPED_TRACE(std::string("line +") + std::to_string(k) + " " + e.element);
        EXPECT_EQ(line.RComposant, e.kind);
        EXPECT_EQ(line.RNumCompo, e.kind == CodeRes ? 2 : 4);
        EXPECT_EQ(line.AffiCompo, 0);
        EXPECT_EQ(line.LienCompo, 0);
        EXPECT_EQ(line.RangCompo, 21 + k);
        EXPECT_EQ(line.RNbBorn, 2);
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(line.RABorn[p], e.hostPin[p]) << "pin " << p;
            EXPECT_EQ(line.RBorne[p].LienType, e.link[p].type) << "pin " << p;
            EXPECT_EQ(line.RBorne[p].LienRang, 20 + e.link[p].rank) << "pin " << p;
            EXPECT_EQ(line.RBorne[p].LienBorne, e.link[p].pin) << "pin " << p;
        }
        // A negative entry such as -18 means that RDonne[0] must equal D[18], compared exactly
        // because the value is passed on without arithmetic.
        if (e.rdonne0 < 0) {
            EXPECT_EQ(line.RDonne[0], D[static_cast<int>(-e.rdonne0)]);
            for (int v = 1; v < 10; ++v)
                EXPECT_EQ(line.RDonne[v], 0.0) << v;
        } else {
            // Only the model kind and the type in entry 9 are fixed by the table; ExpectValues
            // works out the entries between them.
            EXPECT_EQ(line.RDonne[0], e.rdonne0);
            EXPECT_EQ(line.RDonne[9], type);
        }
        // Host-owned fields are left as they were.
        EXPECT_EQ(line.Sens, 5);
        EXPECT_EQ(line.Indice, 110 + k);
        EXPECT_EQ(line.RBorne[0].X, 11);
        EXPECT_EQ(line.RBorne[1].Y, 12);
        EXPECT_EQ(line.Rien2, 77);
    }
    EXPECT_EQ(h.R[9].RDonne[0], 7.0);
    EXPECT_EQ(h.R[18].RDonne[0], 7.0);
}

// The values the model lines carry, worked out from the data block's fields
// (no tolerances): the derivation's formulas written out in the fixture, the
// stored-charge factors with Dpt[5] (DP) for an NPN and Dpt[1] (DN) for a PNP.
void ExpectValues(Host& h, bool npn)
{
    const double* D = h.Dpt(0);
    const modeltest::WorkedDerivation p = modeltest::WorkDerivation(D);
    uint16_t numR = 0, rang = 0;
    ASSERT_TRUE(h.Init(0, numR, rang));
    const double type = D[0];
    const double Dc = npn ? D[5] : D[1];
    const double S = D[29];
    const double QC = S * std::sqrt(D[11] * Dc) * p.PC0, QE = S * std::sqrt(D[10] * Dc) * p.PE0;
    // The position in each list is the RDonne index. The core leaves entries 3 to 8 at 0.
    const std::vector<double> core = {3, p.BetaF, p.BetaR, 0, 0, 0, 0, 0, 0, type};
    // Only the B-C junction carries the breakdown pair D[21] and D[22]; the B-E list has 0 in both
    // places.
    const std::vector<double> bc = {1, p.IS0, D[21], D[22], D[30], D[32], p.BetaR, D[25], D[40], type};
    const std::vector<double> be = {1, p.IS0, 0, 0, D[30], D[34], p.BetaF, D[38], D[39], type};
    const std::vector<double> cbc = {2, D[28], QC, D[15], D[13], D[30], D[37], D[36], D[2] * D[9], type};
    const std::vector<double> cbe = {2, D[28], QE, D[14], D[12], D[30], D[37], D[36], D[2] * D[8], type};
    // The junction pair +3, +4 and the capacitance pair +5, +6 change places with the type. The
    // null entries are the three resistances, which ExpectTable covers.
    const std::vector<double>* expected[8] = {nullptr, &core, nullptr, npn ? &bc : &be, npn ? &be : &bc,
                                              npn ? &cbc : &cbe, npn ? &cbe : &cbc, nullptr};
    for (int k = 0; k < 8; ++k) {
        if (expected[k] == nullptr)
            continue;
        // The tolerance is relative to the expected value, so an entry expected to be 0 has a
        // tolerance of 0 and must match exactly.
        for (int v = 0; v < 10; ++v)
            EXPECT_NEAR(h.R[k].RDonne[v], (*expected[k])[v], 1e-12 * std::fabs((*expected[k])[v]))
                << "line +" << k << " RDonne[" << v << "]";
    }
}

}  // namespace

TEST(InitParTr, NpnLinesAsTheTableGivesThem)
{
    Host h(1);
    ExpectTable(h, kNpn, 1);
}

TEST(InitParTr, PnpLinesAsTheTableGivesThem)
{
    Host h(2);
    ExpectTable(h, kPnp, 2);
}

TEST(InitParTr, ModelLinesCarryTheDerivedValues)
{
    Host npn(1);
    ExpectValues(npn, true);
    Host pnp(2);
    ExpectValues(pnp, false);
}

// With lines from 3 and ranks from 501, a link that held a line index instead of a rank would find
// no partner.
TEST(InitParTr, EveryLinkResolvesWithinTheCallAndStaysOnItsNode)
{
    for (double type : {1.0, 2.0}) {
        Host h(type);
        uint16_t numR = 3, rang = 500;
        ASSERT_TRUE(h.Init(0, numR, rang));
        const ExpectedLine* table = type == 1.0 ? kNpn : kPnp;
        // Resolve a link the way the test bench does: by kind code and rank.
        const auto resolve = [&](const TBorne& link) {
            // The scan goes on after a hit so that a second line with the same kind code and rank
            // is caught; -1 means that no line answers.
            int found = -1;
            for (int k = 0; k < 20; ++k)
                if (h.R[k].RComposant == link.LienType && h.R[k].RangCompo == link.LienRang &&
                    h.R[k].RNbBorn == 2) {
                    EXPECT_EQ(found, -1) << "two lines answer one link";
                    found = k;
                }
            return found;
        };
        for (int k = 0; k < 8; ++k) {
            for (int p = 0; p < 2; ++p) {
                const int target = resolve(h.R[3 + k].RBorne[p]);
                ASSERT_GE(target, 3) << "type " << type << " line +" << k << " pin " << p;
                ASSERT_LE(target, 10);
                ASSERT_LE(h.R[3 + k].RBorne[p].LienBorne, 1);
                if (h.R[3 + k].RABorn[p] >= 0) {
                    EXPECT_EQ(target, 3 + k) << "a host pin names its own line";
                    EXPECT_EQ(h.R[3 + k].RBorne[p].LienBorne, 1 - p) << "and its other pin";
                    // A link at a host pin leads to the far end of the same line, hence to another
                    // node, so the walk below would not hold for it.
                    continue;
                }
                // From an internal pin, the chain of links never leaves the node.
                int line = k, pin = p;
                // Eight lines of two pins make 16 pins, and each pin has one successor, so 16
                // steps are enough to visit everything the chain can reach, loops included.
                for (int step = 0; step < 16; ++step) {
                    const TBorne& link = h.R[3 + line].RBorne[pin];
                    // Back from an index in R to an offset in the table, since the lines start at
                    // 3.
                    line = resolve(link) - 3;
                    pin = link.LienBorne;
                    EXPECT_STREQ(table[line].node[pin], table[k].node[p])
                        << "type " << type << " from line +" << k << " pin " << p << ", step " << step;
                    // The chain must not step onto a pin wired to the host either.
                    EXPECT_EQ(h.R[3 + line].RABorn[pin], Internal);
                }
            }
        }
    }
}

// Another type still uses up one line and one rank: NumR stays at 4, because the first line is
// also the last, and Rang goes from 9 to 10. The line has its RDonne cleared, while the fields
// ahead of RDonne keep their bytes.
TEST(InitParTr, OtherTypesEnterNoLine)
{
    Host h(3);
    uint16_t numR = 4, rang = 9;
    const RComposant before = h.R[4];
    ASSERT_TRUE(h.Init(0, numR, rang));
    EXPECT_EQ(numR, 4);
    EXPECT_EQ(rang, 10);
    for (double v : h.R[4].RDonne)
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(std::memcmp(&h.R[4], &before, offsetof(RComposant, RDonne)), 0);
    EXPECT_EQ(h.R[5].RDonne[0], 7.0);
}

TEST(InitParTr, AFailedDerivationLeavesEverythingUntouched)
{
    Host h(1);
    h.Dpt(0)[7] = 0;  // WE = 0: coth has no value
    // Copied after the data block is spoiled and before the call, so that all 20 lines can be
    // compared byte for byte.
    std::vector<RComposant> before(h.R, h.R + 20);
    uint16_t numR = 10, rang = 20;
    EXPECT_FALSE(h.Init(0, numR, rang));
    EXPECT_EQ(numR, 10);
    EXPECT_EQ(rang, 20);
    EXPECT_EQ(std::memcmp(before.data(), h.R, 20 * sizeof(RComposant)), 0);
    ASSERT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(h.Lines()[0], "0101;QimTra.dll;! Except");
}

// Each value enters through a different path: D[11] under the root of the stored charge, D[18]
// copied straight into a resistance, D[22] copied into entry 3 of the B-C junction. All lines have
// to be checked before the first is written, since the comparison allows no partial result.
TEST(InitParTr, ValuesThatAreNotFiniteAreRefusedBeforeAnyLine)
{
    struct Case {
        // Index into the data block; the report names the RDonne entry that the value ends up in,
        // not this index.
        int field;
        double value;
        const char* mentions;
    };
    const Case cases[] = {
        {11, -1e-6, "Tra7, B-C capacitance: RDonne[2] = nan"},  // a negative lifetime under the root
        {18, std::numeric_limits<double>::quiet_NaN(), "Tra7, collector resistance: RDonne[0] = nan"},
        {22, std::numeric_limits<double>::infinity(), "Tra7, B-C junction: RDonne[3] = inf"},
    };
    for (const Case& k : cases) {
        Host h(1);
        h.Dpt(0)[k.field] = k.value;
        std::vector<RComposant> before(h.R, h.R + 20);
        uint16_t numR = 10, rang = 20;
        EXPECT_FALSE(h.Init(0, numR, rang));
        EXPECT_EQ(numR, 10);
        EXPECT_EQ(rang, 20);
        EXPECT_EQ(std::memcmp(before.data(), h.R, 20 * sizeof(RComposant)), 0);
        ASSERT_EQ(h.Lines().size(), 1u);
        EXPECT_EQ(h.Lines()[0], std::string("0101;QimTra.dll;InitParCompo: ") + k.mentions + " is not a finite number");
    }
}

TEST(InitParTr, ABrokenContractIsReportedBeforeAnyAccess)
{
    struct Case {
        const char* name;
        uint16_t i;
        uint16_t numR, rang;
        double type;
        std::function<void(Host&)> setUp;
        // An empty text marks a case that must succeed without any report.
        std::string expected;
    };
    const std::string p = "0101;QimTra.dll;InitParCompo: ";
    const Case cases[] = {
        {"component past A", 2, 0, 0, 1, [](Host&) {}, p + "component 2 outside the 2 placed components"},
        {"first line past R", 0, 20, 0, 1, [](Host&) {}, p + "line 20 outside the 20 calculation lines"},
        {"last line past R", 0, 13, 0, 1, [](Host&) {}, p + "line 20 outside the 20 calculation lines"},
        {"one line of another type fits", 0, 19, 0, 3, [](Host&) {}, ""},
        {"line counter", 0, 65530, 0, 1, [](Host&) {}, p + "line counter NumR 65530 + 7 passes 65535"},
        {"rank counter", 0, 0, 65528, 1, [](Host&) {}, p + "rank counter Rang 65528 + 8 passes 65535"},
        {"rank counter of another type", 0, 0, 65535, 0, [](Host&) {},
         p + "rank counter Rang 65535 + 1 passes 65535"},
        {"last rank fits", 0, 0, 65527, 1, [](Host&) {}, ""},
        {"no data block", 1, 0, 0, 1, [](Host& h) { h.A[1].RPtr = nullptr; },
         p + "Tra8 (component 1) has no data block"},
        {"short data block", 1, 0, 0, 1, [](Host& h) { h.A[1].RLgPtr = 8 * 43; },
         p + "Tra8 (component 1) has a data block too short for 46 values"},
    };
    for (const Case& k : cases) {
        Host h(k.type);
        h.Dpt(1)[0] = k.type;
        k.setUp(h);
        std::vector<RComposant> before(h.R, h.R + 20);
        uint16_t numR = k.numR, rang = k.rang;
        const bool ok = h.Init(k.i, numR, rang);
        if (k.expected.empty()) {
            EXPECT_TRUE(ok) << k.name;
            EXPECT_TRUE(h.Lines().empty()) << k.name;
            continue;
        }
        EXPECT_FALSE(ok) << k.name;
        // A refused call must not move the counters, or the host would place the next component
        // wrongly.
        EXPECT_EQ(numR, k.numR) << k.name;
        EXPECT_EQ(rang, k.rang) << k.name;
        EXPECT_EQ(std::memcmp(before.data(), h.R, 20 * sizeof(RComposant)), 0) << k.name;
        ASSERT_EQ(h.Lines().size(), 1u) << k.name;
        EXPECT_EQ(h.Lines()[0], k.expected) << k.name;
    }
}

// Same fault as for a component past A, but with the editor's parameters passed, so the report
// starts with InitParTr.
TEST(InitParTr, EditorModeNamesItselfInItsReports)
{
    Host h(1);
    uint16_t numR = 0, rang = 0;
    EXPECT_FALSE(InitParTr(5, &numR, &h.A, &h.R, &rang, &State().ParEd));
    EXPECT_EQ(h.Lines().at(0), "0101;QimTra.dll;InitParTr: component 5 outside the 2 placed components");
}

TEST(InitParCompo, TheExportEntersTheLinesUnderTheLock)
{
    Host h(1);
    uint16_t numR = 0, rang = 0;
    EXPECT_TRUE(InitParCompo(nullptr, 0, &numR, &h.A, &h.R, nullptr, &rang, nullptr, 12, nullptr));
    EXPECT_EQ(numR, 7);
    EXPECT_EQ(rang, 8);
    EXPECT_EQ(CurrentLanguage(), 12);
    ++numR;
    EXPECT_TRUE(InitParCompo(nullptr, 1, &numR, &h.A, &h.R, nullptr, &rang, nullptr, 9, nullptr));
    EXPECT_EQ(numR, 15);
    EXPECT_EQ(h.R[8].RangCompo, 9);
    EXPECT_EQ(h.R[8].AffiCompo, 1);
    // A missing counter is refused with a report instead of being dereferenced.
    EXPECT_FALSE(InitParCompo(nullptr, 0, nullptr, &h.A, &h.R, nullptr, &rang, nullptr, 9, nullptr));
    EXPECT_EQ(h.Lines().at(0), "0101;QimTra.dll;InitParCompo: no NumR variable");
}

TEST(InitParCompo, LinesFeedTheDeviceEquations)
{
    // The lines of InitParCompo, handed back to CalCompo: the core at 0.55 V
    // forward and 5 V reverse carries a forward current near BetaF times the
    // base-emitter junction's.
    Host h(1);
    uint16_t numR = 0, rang = 0;
    ASSERT_TRUE(InitParCompo(nullptr, 0, &numR, &h.A, &h.R, nullptr, &rang, nullptr, 9, nullptr));
    // Replaces the 100 + k of the fixture, so that each line's Indice equals its position in R.
    for (int k = 0; k < 8; ++k)
        h.R[k].Indice = static_cast<int16_t>(k);
    h.Dpt(0)[45] = h.R[3].RDonne[1];  // the IS0 creation stores, no tolerance
    h.Vm[3] = -5;
    h.Vm[4] = 0.55;
    double ic = 0, ib = 0, ibc = 0;
    ASSERT_FALSE(h.Cal(2, 1, &ic)) << ::testing::PrintToString(h.Lines());
    ASSERT_FALSE(h.Cal(2, 4, &ib));
    ASSERT_FALSE(h.Cal(2, 3, &ibc));
    EXPECT_GT(ic, 1e-5);
    EXPECT_GT(ib, 0);
    EXPECT_LT(ibc, 0);
    // The limits are loose on purpose: leakage adds to the base current and lowers the ratio,
    // while the Early terms shift the collector current. The upper limit is twice BetaF, entry 1
    // of the core line.
    const double gain = ic / ib;
    EXPECT_GT(gain, 20);
    EXPECT_LT(gain, 2 * h.R[1].RDonne[1]);
}
