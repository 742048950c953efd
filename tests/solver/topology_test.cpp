// The topology of the test circuit and of small hand-made circuits.
#include <gtest/gtest.h>

#include <cmath>

#include "contract/SharedArray.h"
#include "platform/Module.h"
#include "testbench/Topology.h"
#include "tests/solver/BenchFixture.h"
#include "platform/Program.h"

namespace {

using qimtra::BuildTopology;
using qimtra::CircuitTopology;
using qimtra::TopologyOutcome;
using solvertest::StartedHost;

const std::u16string kDate = u"DATE";

// A hand-made circuit: lines with ranks 1, 2, ... in order, every pin linked
// to (kind CodeRes, rank, pin).
struct Pin {
    uint16_t rank;
    uint8_t pin;
};
struct LineSpec {
    uint16_t number;  // RNumCompo: 0 ground, 2 resistor
    Pin link[2];
};

class Lines {
public:
    explicit Lines(const std::vector<LineSpec>& specs)
    {
        R = SharedArray<RComposant>::Create(static_cast<int64_t>(specs.size()));
        for (size_t s = 0; s < specs.size(); ++s) {
            RComposant& r = R[s];
            r.RComposant = CodeRes;
            r.RNumCompo = specs[s].number;
            r.RangCompo = static_cast<uint16_t>(s + 1);
            r.RNbBorn = 2;
            r.RDonne[0] = 1.0;
            for (int p = 0; p < 2; ++p) {
                r.RBorne[p].LienType = CodeRes;
                r.RBorne[p].LienRang = specs[s].link[p].rank;
                r.RBorne[p].LienBorne = specs[s].link[p].pin;
            }
        }
    }
    ~Lines()
    {
        qimtra::ReleaseTopology(block, topo);
        SharedArray<RComposant>::Release(R);
    }
    TopologyOutcome Build(TabDll table)
    {
        return BuildTopology(R, static_cast<uint16_t>(SharedArray<RComposant>::Count(R) - 1), table, block, topo,
                             kDate);
    }
    uint16_t Node(int s, int p) const { return block.Gest[s].Sommet[p]; }

    PTRc R = nullptr;
    TBlockPar block{};
    CircuitTopology topo;
};

class TopologyTest : public ::testing::Test {
protected:
    StartedHost started;
    TabDll Table() { return started.host.table; }
};

TEST_F(TopologyTest, TwoResistorsInSeriesShareTheirOwnNode)
{
    // Ground (1) at R1 pin 0; R1 (2) pin 1 and R2 (3) pin 0 only on each other; R2 pin 1 back to ground.
    Lines c({{0, {{2, 0}, {1, 0}}}, {2, {{1, 0}, {3, 0}}}, {2, {{2, 1}, {2, 0}}}});
    const TopologyOutcome out = c.Build(Table());
    ASSERT_TRUE(out.ok) << solvertest::Utf8(out.s1);
    EXPECT_EQ(c.Node(0, 0), 0);
    EXPECT_EQ(c.Node(0, 1), 0);
    EXPECT_EQ(c.Node(1, 0), 0);
    EXPECT_EQ(c.Node(1, 1), 1);
    EXPECT_EQ(c.Node(2, 0), 1);
    EXPECT_EQ(c.Node(2, 1), 0);  // its link names a pin already on ground
    EXPECT_EQ(c.topo.b, 2);
    EXPECT_EQ(c.topo.N, 1);
    EXPECT_EQ(c.R[0].Indice, -1);
    EXPECT_TRUE(c.block.Gest[0].ZeroPot);
    EXPECT_EQ(c.R[1].Indice, 0);
    EXPECT_EQ(c.R[2].Indice, 1);
    // Rows: -1 at pin 0's node, +1 at pin 1's.
    EXPECT_EQ(c.topo.TA[0][0], -1.0);
    EXPECT_EQ(c.topo.TA[0][1], 1.0);
    EXPECT_EQ(c.topo.TA[1][0], 1.0);
    EXPECT_EQ(c.topo.TA[1][1], -1.0);
    EXPECT_EQ(c.block.A, &c.topo.TA);
    EXPECT_EQ(c.block.C, &c.topo.TC);
    // One loop through both: its entries have the same magnitude for both branches.
    ASSERT_EQ(SharedArray<double>::Count(c.topo.TC[0]), 1);
    EXPECT_NE(c.topo.TC[0][0], 0.0);
    EXPECT_EQ(std::fabs(c.topo.TC[0][0]), std::fabs(c.topo.TC[1][0]));
    const void* kp17CalCompo = platform::FindEntry(started.host.Handle(u"kp17.dll"), "CalCompo");
    EXPECT_EQ(reinterpret_cast<const void*>(c.block.TAdr[0]), kp17CalCompo);
    EXPECT_EQ(reinterpret_cast<const void*>(c.block.TAdr[1]), kp17CalCompo);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(c.block.Gest[s].Circuit, 1);
}

TEST_F(TopologyTest, ALineWithBothPinsOnOneNodeIsNoBranch)
{
    // As above, plus R3 (4) across the node between R1 and R2.
    Lines c({{0, {{2, 0}, {1, 0}}}, {2, {{1, 0}, {3, 0}}}, {2, {{4, 0}, {2, 0}}}, {2, {{4, 1}, {2, 1}}}});
    const TopologyOutcome out = c.Build(Table());
    ASSERT_TRUE(out.ok) << solvertest::Utf8(out.s1);
    EXPECT_EQ(c.Node(3, 0), 1);
    EXPECT_EQ(c.Node(3, 1), 1);
    EXPECT_TRUE(c.block.Gest[3].ZeroPot);
    EXPECT_EQ(c.R[3].Indice, -1);
    EXPECT_EQ(c.topo.b, 2);
    EXPECT_EQ(SharedArray<TI>::Count(c.topo.TA), 2);
}

TEST_F(TopologyTest, WithoutGroundLineNodesStartAtOne)
{
    // Two resistors in a ring.
    Lines c({{2, {{2, 1}, {2, 0}}}, {2, {{1, 1}, {1, 0}}}});
    c.Build(Table());
    EXPECT_EQ(c.Node(0, 0), 1);
    EXPECT_EQ(c.Node(1, 1), 1);
    EXPECT_EQ(c.Node(0, 1), 2);
    EXPECT_EQ(c.Node(1, 0), 2);
    ASSERT_EQ(c.topo.b, 2);
    EXPECT_EQ(c.topo.N, 2);
    for (int j = 0; j < 2; ++j)
        EXPECT_EQ(c.topo.TA[j][0], 0.0);
}

struct FailureCase {
    const char* name;
    std::u16string s1;
    bool error37;
};

TEST_F(TopologyTest, FailuresAndTheirLines)
{
    {
        Lines c({{0, {{2, 0}, {1, 0}}}, {2, {{1, 0}, {0, 0}}}});
        c.R[1].RBorne[1].LienType = 0;  // a missing link
        const TopologyOutcome out = c.Build(Table());
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.s1, kDate + u"Missing connection");
    }
    {
        Lines c({{0, {{2, 0}, {1, 0}}}, {2, {{1, 0}, {1, 0}}}});
        c.R[1].LienCompo = qimtra::BrokenLink;
        const TopologyOutcome out = c.Build(Table());
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.s1, u"Error LienCompo");
    }
    {
        Lines c({{0, {{1, 1}, {1, 0}}}});  // nothing but a ground
        const TopologyOutcome out = c.Build(Table());
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.s1, kDate + u"No compute component");
    }
    {
        // A link to a rank no line has leaves its pin without a node.
        Lines c({{0, {{2, 0}, {1, 0}}}, {2, {{1, 0}, {9, 0}}}});
        c.Build(Table());
        EXPECT_EQ(c.Node(1, 1), 1);  // the walk stops at the pin itself and numbers it alone
    }
    {
        // A branch of a kind no library has: the measurement ends without a line.
        Lines c({{0, {{2, 0}, {1, 0}}}, {2, {{1, 0}, {3, 0}}}, {2, {{2, 1}, {2, 0}}}});
        c.R[2].RComposant = 0x1234;
        c.R[1].RBorne[1].LienType = 0x1234;
        const TopologyOutcome out = c.Build(Table());
        EXPECT_FALSE(out.ok);
        EXPECT_TRUE(out.s1.empty()) << solvertest::Utf8(out.s1);
        EXPECT_FALSE(out.error.has_value());
    }
}

TEST(TopologyLibrariesTest, MissingCycMatIsError37)
{
    StartedHost started(solvertest::LibrariesWithMath(platform::SharedLibraryFile("fake_quorvis_no_CycMat")));
    Lines c({{0, {{2, 0}, {1, 0}}}, {2, {{1, 0}, {3, 0}}}, {2, {{2, 1}, {2, 0}}}});
    const TopologyOutcome out = c.Build(started.host.table);
    EXPECT_FALSE(out.ok);
    ASSERT_TRUE(out.error.has_value());
    EXPECT_EQ(*out.error, qimtra::Erreur::TopologyCycMat);
}

class TestCircuitTopology : public TopologyTest, public ::testing::WithParamInterface<int> {};

TEST_P(TestCircuitTopology, NodesBranchesAndRowsOfTheBenchCircuit)
{
    const int type = GetParam();
    qimtra::TestBenchState bench;
    solvertest::BuildStandInCircuit(bench, started.host, type);
    TBlockPar block{};
    CircuitTopology topo;
    const TopologyOutcome out = BuildTopology(bench.RTest, bench.LigneTest, Table(), block, topo, kDate);
    ASSERT_TRUE(out.ok) << solvertest::Utf8(out.s1);
    const int(&nodes)[13][2] = type == 1 ? solvertest::NodesNpn : solvertest::NodesPnp;
    for (int s = 0; s < 13; ++s)
        for (int p = 0; p < 2; ++p)
            EXPECT_EQ(block.Gest[s].Sommet[p], nodes[s][p]) << "line " << s << " pin " << p;
    EXPECT_EQ(topo.b, 12);
    EXPECT_EQ(topo.N, 6);
    for (int s = 0; s < 12; ++s) {
        EXPECT_EQ(bench.RTest[s].Indice, s);
        for (int n = 0; n <= 6; ++n) {
            const double expected = (n == nodes[s][0] ? -1.0 : 0.0) + (n == nodes[s][1] ? 1.0 : 0.0);
            EXPECT_EQ(topo.TA[s][n], expected) << "row " << s << " column " << n;
        }
    }
    EXPECT_EQ(bench.RTest[12].Indice, -1);
    // Every loop is closed: the incidence matrix annihilates each loop column.
    for (int loop = 0; loop < 6; ++loop)
        for (int n = 1; n <= 6; ++n) {
            double sum = 0;
            for (int j = 0; j < 12; ++j)
                sum += topo.TA[j][n] * topo.TC[j][loop];
            EXPECT_NEAR(sum, 0.0, 1e-12);
        }
    qimtra::ReleaseTopology(block, topo);
    qimtra::ReleaseTestCircuit(bench);
}

INSTANTIATE_TEST_SUITE_P(Types, TestCircuitTopology, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Npn" : "Pnp"; });

}  // namespace
