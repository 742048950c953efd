#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <random>
#include <utility>
#include <vector>

#include "family/quorvis/Quorvis.h"
#include "contract/SharedArray.h"

namespace {

// An incidence matrix and a loop matrix of the given shapes, as shared arrays.
class Matrices {
public:
    Matrices(const std::vector<std::pair<int, int>>& branches, int nodes, int loopColumns)
        : branches_(branches), nodes_(nodes)
    {
        const int b = static_cast<int>(branches.size());
        a_ = SharedArray<TI>::Create(b);
        c_ = SharedArray<TI>::Create(b);
        for (int j = 0; j < b; ++j) {
            a_[j] = SharedArray<double>::Create(nodes + 1);
            a_[j][branches[static_cast<size_t>(j)].first] += -1.0;
            a_[j][branches[static_cast<size_t>(j)].second] += 1.0;
            c_[j] = SharedArray<double>::Create(loopColumns);
            for (int k = 0; k < loopColumns; ++k)
                c_[j][k] = 99.0;  // must be overwritten
        }
    }
    ~Matrices()
    {
        for (int j = 0; j < B(); ++j) {
            SharedArray<double>::Release(a_[j]);
            SharedArray<double>::Release(c_[j]);
        }
        SharedArray<TI>::Release(a_);
        SharedArray<TI>::Release(c_);
    }
    int B() const { return static_cast<int>(branches_.size()); }
    bool Run() { return quorvis::CycMat(&a_, B() - 1, nodes_ - 1, &c_, B() - nodes_ - 1); }
    TA& A() { return a_; }
    TA& C() { return c_; }

    Eigen::MatrixXd Loops() const
    {
        const int loops = B() - nodes_;
        Eigen::MatrixXd m(B(), loops);
        for (int j = 0; j < B(); ++j)
            for (int k = 0; k < loops; ++k)
                m(j, k) = c_[j][k];
        return m;
    }
    // Branch voltages (pin 0 against pin 1) from node potentials, ground at 0 V.
    Eigen::VectorXd VoltagesFrom(const Eigen::VectorXd& potentials) const
    {
        Eigen::VectorXd v(B());
        for (int j = 0; j < B(); ++j)
            v[j] = potentials[branches_[static_cast<size_t>(j)].first] -
                   potentials[branches_[static_cast<size_t>(j)].second];
        return v;
    }
    int Nodes() const { return nodes_; }

private:
    std::vector<std::pair<int, int>> branches_;
    int nodes_;
    TA a_ = nullptr;
    TA c_ = nullptr;
};

void ExpectFundamentalLoops(Matrices& m)
{
    const Eigen::MatrixXd c = m.Loops();
    const int loops = static_cast<int>(c.cols());
    for (int j = 0; j < c.rows(); ++j)
        for (int k = 0; k < loops; ++k)
            EXPECT_TRUE(c(j, k) == 0.0 || c(j, k) == 1.0 || c(j, k) == -1.0) << j << "," << k;
    if (loops > 0) {
        EXPECT_EQ(Eigen::FullPivLU<Eigen::MatrixXd>(c).rank(), loops);
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<double> volts(-10.0, 10.0);
    for (int trial = 0; trial < 5; ++trial) {
        Eigen::VectorXd e(m.Nodes() + 1);
        for (int n = 0; n <= m.Nodes(); ++n)
            e[n] = n == 0 ? 0.0 : volts(random);
        const Eigen::VectorXd kvl = c.transpose() * m.VoltagesFrom(e);
        for (int k = 0; k < loops; ++k)
            EXPECT_NEAR(kvl[k], 0.0, 1e-12);
    }
}

TEST(CycMat, TriangleHasOneLoopThroughAllThreeBranches)
{
    // 0 -> 1 -> 2 -> 0, all pointing the same way round.
    Matrices m({{0, 1}, {1, 2}, {2, 0}}, 2, 1);
    ASSERT_FALSE(m.Run());
    ExpectFundamentalLoops(m);
    const Eigen::MatrixXd c = m.Loops();
    // v0 + v1 + v2 = (e0 - e1) + (e1 - e2) + (e2 - e0) = 0: equal signs.
    EXPECT_EQ(std::abs(c(0, 0)), 1.0);
    EXPECT_EQ(c(1, 0), c(0, 0));
    EXPECT_EQ(c(2, 0), c(0, 0));
}

TEST(CycMat, ParallelBranchesGiveOppositeSigns)
{
    // Two branches from node 1 to ground, the third the other way round.
    Matrices m({{1, 0}, {1, 0}, {0, 1}}, 1, 2);
    ASSERT_FALSE(m.Run());
    ExpectFundamentalLoops(m);
}

TEST(CycMat, BridgeAndLargerGraphs)
{
    const std::vector<std::pair<std::vector<std::pair<int, int>>, int>> graphs = {
        // Wheatstone bridge with its source: 6 branches, 3 nodes, 3 loops.
        {{{1, 0}, {1, 2}, {1, 3}, {2, 0}, {3, 0}, {2, 3}}, 3},
        // The test bench's shape: 12 branches on 7 nodes.
        {{{1, 0}, {2, 1}, {0, 3}, {0, 3}, {2, 4}, {5, 3}, {6, 4}, {5, 4}, {6, 5}, {6, 3}, {6, 5}, {5, 4}}, 6},
        // Chords listed before the tree branches.
        {{{2, 1}, {3, 1}, {1, 0}, {2, 0}, {3, 2}}, 3},
    };
    for (const auto& [branches, nodes] : graphs) {
        Matrices m(branches, nodes, static_cast<int>(branches.size()) - nodes);
        ASSERT_FALSE(m.Run());
        ExpectFundamentalLoops(m);
    }
}

TEST(CycMat, TreeHasNoLoops)
{
    Matrices m({{1, 0}, {2, 1}, {3, 1}}, 3, 0);
    EXPECT_FALSE(m.Run());
}

TEST(CycMat, DisconnectedCircuitFails)
{
    // Nodes 2 and 3 have no path to ground or to node 1.
    Matrices m({{1, 0}, {0, 1}, {2, 3}, {3, 2}}, 3, 1);
    EXPECT_TRUE(m.Run());
    // No ground at all: column 0 empty, as when a circuit has no ground line.
    Matrices floating({{1, 2}, {2, 3}, {3, 1}, {1, 3}}, 3, 1);
    EXPECT_TRUE(floating.Run());
}

TEST(CycMat, WrongShapesFail)
{
    Matrices m({{0, 1}, {1, 2}, {2, 0}}, 2, 1);
    TA& a = m.A();
    TA& c = m.C();
    EXPECT_TRUE(quorvis::CycMat(&a, 3, 1, &c, 0)) << "b - 1 beyond the rows";
    EXPECT_TRUE(quorvis::CycMat(&a, 1, 1, &c, 0)) << "b - 1 short of the rows";
    EXPECT_TRUE(quorvis::CycMat(&a, 2, 0, &c, 0)) << "b - N - 1 inconsistent with N";
    EXPECT_TRUE(quorvis::CycMat(&a, 2, 1, &c, 1)) << "more loop columns than b - N";
    EXPECT_TRUE(quorvis::CycMat(&a, 2, 2, &c, -1)) << "N beyond the columns";
    EXPECT_TRUE(quorvis::CycMat(nullptr, 2, 1, &c, 0));
    EXPECT_TRUE(quorvis::CycMat(&a, 2, 1, nullptr, 0));
    EXPECT_TRUE(quorvis::CycMat(&a, 2, 3, &c, -2)) << "b - N below 0";
    EXPECT_FALSE(quorvis::CycMat(&a, 2, 1, &c, 0)) << "the consistent call still works";

    Matrices shortLoops({{0, 1}, {1, 2}, {2, 0}}, 2, 2);  // C rows of 2 columns for 1 loop
    EXPECT_TRUE(shortLoops.Run());

    Matrices badRow({{0, 1}, {1, 2}, {2, 0}}, 2, 1);
    badRow.A()[1][0] = 1.0;  // a row with two +1
    EXPECT_TRUE(badRow.Run());
    Matrices nullRow({{0, 1}, {1, 2}, {2, 0}}, 2, 1);
    SharedArray<double>::Release(nullRow.C()[2]);  // one loop row missing
    EXPECT_TRUE(nullRow.Run());
}

}  // namespace
