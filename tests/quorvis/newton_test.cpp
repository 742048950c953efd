#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "family/quorvis/Quorvis.h"
#include "contract/SharedArray.h"
#include "tests/quorvis/SolverCircuit.h"

namespace {

using quorvis_test::BranchSpec;
using quorvis_test::SolverCircuit;

class NewtonTest : public ::testing::Test {
protected:
    void SetUp() override { quorvis::ForgetWorkspaces(); }
    void TearDown() override { quorvis::ForgetWorkspaces(); }
};

// Source E from node 1 (pin 0) to ground, R1 from node 1 to node 2, R2 from node 2 to ground.
std::vector<BranchSpec> Divider(double e, double r1, double r2)
{
    return {{1, 0, quorvis_test::FakeVoltageSource, e},
            {1, 2, quorvis_test::FakeResistor, r1},
            {2, 0, quorvis_test::FakeResistor, r2}};
}

TEST_F(NewtonTest, ResistiveDividerIsExact)
{
    struct Case {
        double e, r1, r2;
    };
    for (const Case& c : std::vector<Case>{{10.0, 1000.0, 2000.0}, {-3.0, 1.0, 1e6}, {1e-3, 47e3, 10.0}}) {
        SolverCircuit circuit(2, Divider(c.e, c.r1, c.r2));
        ASSERT_FALSE(circuit.LoopsFailed());
        const int iterations = circuit.Solve(20);
        ASSERT_GT(iterations, 0);
        EXPECT_LE(iterations, 3) << "a linear circuit needs one step and one confirmation";
        const double current = c.e / (c.r1 + c.r2);
        // Branch voltages pin 0 against pin 1; the source's unknown is its current
        // from pin 0 to pin 1 inside it, which is minus the current it delivers.
        EXPECT_NEAR(circuit.Unknown(0), -current, 1e-12 * std::fabs(current));
        EXPECT_NEAR(circuit.Unknown(1), current * c.r1, 1e-12 * std::fabs(c.e));
        EXPECT_NEAR(circuit.Unknown(2), current * c.r2, 1e-12 * std::fabs(c.e));
        EXPECT_FALSE(circuit.Block().Err);
    }
}

// The diode voltage of E - R - diode by bisection of (E - V) / R = Is (exp(V / nUt) - 1).
double DiodeVoltageByBisection(double e, double r, double is, double n, double celsius)
{
    const double ut = 1.380649e-23 * (celsius + 273.15) / 1.602176634e-19;
    double low = 0.0, high = e;
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (low + high);
        const double excess = is * (std::exp(mid / (n * ut)) - 1.0) - (e - mid) / r;
        (excess > 0.0 ? high : low) = mid;
    }
    return 0.5 * (low + high);
}

TEST_F(NewtonTest, DiodeWithResistorMatchesBisection)
{
    struct Case {
        double e, r, is, n;
    };
    for (const Case& c : std::vector<Case>{{5.0, 1000.0, 1e-14, 1.0},
                                           {1.0, 10.0, 1e-12, 1.5},
                                           {20.0, 100.0, 1e-16, 1.0},
                                           {0.3, 1e5, 1e-9, 2.0}}) {
        SolverCircuit circuit(2, {{1, 0, quorvis_test::FakeVoltageSource, c.e},
                                  {1, 2, quorvis_test::FakeResistor, c.r},
                                  {2, 0, quorvis_test::FakeDiode, c.is, c.n}});
        bool finite = true;
        const int iterations = circuit.Solve(100, &finite);
        ASSERT_GT(iterations, 0) << c.e << " V, " << c.r << " ohm";
        EXPECT_TRUE(finite);
        const double vd = DiodeVoltageByBisection(c.e, c.r, c.is, c.n, 25.0);
        EXPECT_NEAR(circuit.Unknown(2), vd, 1e-9);
        EXPECT_NEAR(circuit.Unknown(1), c.e - vd, 1e-9);
        EXPECT_NEAR(circuit.Unknown(0), -(c.e - vd) / c.r, 1e-9 / c.r);
        // The hint the diode wrote stays in the solver's matrix.
        const TA hints = quorvis::WorkspaceHints(circuit.BlockPtr());
        ASSERT_NE(hints, nullptr);
        EXPECT_DOUBLE_EQ(hints[2][1], 0.8 * c.n);
        EXPECT_EQ(hints[0][1], 0.0);
    }
}

TEST_F(NewtonTest, CurrentDrivenDiodeIsLimitedNotOverflowed)
{
    // 10 mA into a diode from 0 V: an undamped first step would reach about
    // 10 mA / (Is / Ut) = 2.6e10 V.
    SolverCircuit circuit(1, {{0, 1, quorvis_test::FakeCurrentSource, 10e-3},
                              {1, 0, quorvis_test::FakeDiode, 1e-14, 1.0}});
    quorvis::ResetSolverCounters();
    bool finite = true;
    const int iterations = circuit.Solve(100, &finite);
    ASSERT_GT(iterations, 0);
    EXPECT_TRUE(finite);
    const double ut = 1.380649e-23 * 298.15 / 1.602176634e-19;
    const double expected = ut * std::log(10e-3 / 1e-14 + 1.0);
    EXPECT_NEAR(circuit.Unknown(1), expected, 1e-9);
    EXPECT_GT(quorvis::ReadSolverCounters().Limited, 0u);
}

// 10 mA driven backwards into a junction that breaks down at 50 V: the first
// step from 0 V would reach about -1e7 V (the junction's conductance there is
// its 1 nS); it ends on the knee instead, and from there the breakdown line
// leads to the answer.
TEST_F(NewtonTest, AStepAcrossTheBreakdownKneeStopsAtIt)
{
    SolverCircuit circuit(1, {{1, 0, quorvis_test::FakeCurrentSource, 10e-3},
                              {1, 0, quorvis_test::FakeBreakdownDiode, 1e-14, 1.0, 50.0}});
    quorvis::ResetSolverCounters();
    circuit.Block().Ni = 1;
    quorvis::NewtonKept(circuit.BlockPtr(), nullptr);
    EXPECT_EQ(circuit.Unknown(1), -50.0);
    EXPECT_EQ(quorvis::ReadSolverCounters().Limited, 1u);
    bool finite = true;
    ASSERT_GT(circuit.Solve(100, &finite), 0);
    EXPECT_TRUE(finite);
    // 10 mA = 1 A/V (50 V - V) + 50 nA, less the saturation current.
    EXPECT_NEAR(circuit.Unknown(1), -50.0 - (10e-3 - 50e-9 - 1e-14) / (1.0 + 1e-9), 1e-9);
}

// A cubic element driven by 0 A: its solution is 0 V, a triple root that
// Newton reaches only linearly, each step taking x/3 off. So only the absolute
// part of the test, |d| <= P (|x + d| + 1e-6), can end the point, and the
// value left is the error. Worked out for the two steps that can end it: a
// Newton step ends at x = 2x/3 with x/3 <= P (2x/3 + 1e-6), leaving between
// 4/3 and 2 P 1e-6; a chord step on the factorisation of the iterate before
// (1.5 x, a slope 2.25 times too steep) takes x/6.75 off and leaves between
// 3.8 and 5.75 P 1e-6 / (1 - 5.75 P). P stays well above the finite-difference
// step's own floor (1.5e-11 V) here.
TEST_F(NewtonTest, AnUnknownNearZeroEndsOnTheAbsoluteFloor)
{
    for (double P : {1e-2, 1e-3}) {
        SCOPED_TRACE(P);
        SolverCircuit circuit(1, {{0, 1, quorvis_test::FakeCurrentSource, 0.0},
                                  {1, 0, quorvis_test::FakeCubic, 1e-3}});
        circuit.Block().VPci = P;
        circuit.Unknown(0) = -1.0;  // the loop of the two branches: V0 = -V1
        circuit.Unknown(1) = 1.0;
        ASSERT_GT(circuit.Solve(500), 0);
        const double floor = P * 1e-6;
        EXPECT_GE(circuit.Unknown(1), 4.0 / 3.0 * floor * 0.99);
        EXPECT_LE(circuit.Unknown(1), 5.75 * floor / (1 - 5.75 * P) * 1.01);
        EXPECT_EQ(circuit.Unknown(0), -circuit.Unknown(1));
    }
}

TEST_F(NewtonTest, TransconductanceCouplingIsInTheSparseJacobian)
{
    // Node 1: 1 mA into R1 = 1k. Node 2: a VCCS of gm = 2 mS controlled by R1's
    // voltage drives R2 = 500: V2 = -gm V1 R2 with the VCCS current from node 2
    // to ground... see the arithmetic below.
    SolverCircuit circuit(2, {{0, 1, quorvis_test::FakeCurrentSource, 1e-3},
                              {1, 0, quorvis_test::FakeResistor, 1000.0},
                              {2, 0, quorvis_test::FakeTransconductance, 2e-3, 1.0},
                              {2, 0, quorvis_test::FakeResistor, 500.0}});
    ASSERT_FALSE(circuit.LoopsFailed());
    quorvis::ResetSolverCounters();
    ASSERT_GT(circuit.Solve(10), 0);
    // V1 = 1 mA x 1k = 1 V. At node 2 the VCCS and R2 both carry current from
    // node 2 to ground: gm V1 + V2 / R2 = 0, so V2 = -2e-3 x 1 x 500 = -1 V.
    EXPECT_NEAR(circuit.Unknown(1), 1.0, 1e-12);
    EXPECT_NEAR(circuit.Unknown(3), -1.0, 1e-12);

    // Next point: the learnt pattern re-evaluates only the branches an unknown
    // reaches (each its own, plus the VCCS for R1's voltage) and still lands
    // on the exact answer in one step.
    const int b = circuit.Branches();
    circuit.Line(0).RDonne[0] = 2e-3;
    const QuorvisCounterBlock before = quorvis::ReadSolverCounters();
    const int iterations = circuit.Solve(10);
    const QuorvisCounterBlock after = quorvis::ReadSolverCounters();
    ASSERT_GT(iterations, 0);
    EXPECT_LE(iterations, 2);
    EXPECT_NEAR(circuit.Unknown(1), 2.0, 1e-12);
    EXPECT_NEAR(circuit.Unknown(3), -2.0, 1e-12);
    EXPECT_EQ(after.FullPasses, before.FullPasses);
    // One base pass per iteration plus b + 1 perturbed evaluations for the Jacobian.
    EXPECT_EQ(after.Evaluations - before.Evaluations,
              static_cast<uint64_t>(iterations * b + (b + 1)));
}

// A diode behind a resistor, the source swept in even steps, each point from
// the last: from the third point on the start is extrapolated and the last
// factorisation reused, and every point still lands on the bisection's answer.
TEST_F(NewtonTest, SweptPointsStartFromThePredictionAndKeepTheirAnswers)
{
    SolverCircuit circuit(2, {{1, 0, quorvis_test::FakeVoltageSource, 1.0},
                              {1, 2, quorvis_test::FakeResistor, 1000.0},
                              {2, 0, quorvis_test::FakeDiode, 1e-14, 1.0}});
    quorvis::ResetSolverCounters();
    constexpr int kPoints = 60;
    int iterations = 0;
    for (int p = 0; p < kPoints; ++p) {
        const double e = 1.0 + 0.05 * p;
        circuit.Line(0).RDonne[0] = e;
        const int n = circuit.Solve(50);
        ASSERT_GT(n, 0) << e << " V";
        iterations += n;
        // Within the convergence test's 1e-6 of the value, with room to spare.
        EXPECT_NEAR(circuit.Unknown(2), DiodeVoltageByBisection(e, 1000.0, 1e-14, 1.0, 25.0), 5e-8) << e << " V";
    }
    const QuorvisCounterBlock swept = quorvis::ReadSolverCounters();
    EXPECT_EQ(swept.Predicted, static_cast<uint64_t>(kPoints - 2));
    EXPECT_LT(swept.Jacobians, static_cast<uint64_t>(kPoints)) << "the factorisation carries over";
    EXPECT_LE(iterations, 3 * kPoints);
    EXPECT_EQ(swept.Singular + swept.Failures, 0u);

    // A caller that starts elsewhere gets no prediction until two points of
    // the new run are solved.
    for (int p = 0; p < 3; ++p) {
        if (p == 0)
            for (int k = 0; k < circuit.Branches(); ++k)
                circuit.Unknown(k) = 0.0;
        circuit.Line(0).RDonne[0] = 2.0 + 0.05 * p;
        ASSERT_GT(circuit.Solve(50), 0);
        EXPECT_NEAR(circuit.Unknown(2), DiodeVoltageByBisection(2.0 + 0.05 * p, 1000.0, 1e-14, 1.0, 25.0), 5e-8);
    }
    EXPECT_EQ(quorvis::ReadSolverCounters().Predicted, swept.Predicted + 1);
}

// Solutions at 0.5 V and 0.95 V on an element that has no values beyond 1 V
// extrapolate to 1.4 V; the point at 0.98 V is solved from the caller's
// values instead of failing there.
TEST_F(NewtonTest, APredictionBeyondTheComponentsRangeIsUndone)
{
    for (TCalCompo bad : {quorvis_test::FakeNaNBeyond, quorvis_test::FakeFailsBeyond}) {
        quorvis::ForgetWorkspaces();
        SolverCircuit circuit(2, {{1, 0, quorvis_test::FakeVoltageSource, 1.0},
                                  {1, 2, quorvis_test::FakeResistor, 1000.0},
                                  {2, 0, bad, 1000.0, 1.0}});
        quorvis::ResetSolverCounters();
        for (double e : {1.0, 1.9, 1.96}) {
            circuit.Line(0).RDonne[0] = e;
            bool finite = true;
            ASSERT_GT(circuit.Solve(20, &finite), 0) << e << " V";
            EXPECT_TRUE(finite);
            EXPECT_FALSE(circuit.Block().Err);
            EXPECT_NEAR(circuit.Unknown(2), e / 2, 1e-12);
        }
        EXPECT_EQ(quorvis::ReadSolverCounters().Predicted, 1u);
    }
}

// A chain of resistors in series with a source, small enough for the in-place
// LU and too large for it: I = E / sum R, each resistor's voltage I R.
TEST_F(NewtonTest, SeriesChainsOfEverySizeAreExact)
{
    for (int resistors : {3, 40, 80}) {
        std::vector<BranchSpec> specs{{1, 0, quorvis_test::FakeVoltageSource, 12.0}};
        double total = 0.0;
        for (int r = 1; r <= resistors; ++r) {
            const double ohms = 100.0 * r;
            total += ohms;
            specs.push_back({r, r == resistors ? 0 : r + 1, quorvis_test::FakeResistor, ohms});
        }
        SolverCircuit circuit(resistors, specs);
        ASSERT_FALSE(circuit.LoopsFailed()) << resistors;
        ASSERT_GT(circuit.Solve(10), 0) << resistors;
        const double current = 12.0 / total;
        EXPECT_NEAR(circuit.Unknown(0), -current, 1e-12 * current) << resistors;
        for (int r = 1; r <= resistors; ++r)
            EXPECT_NEAR(circuit.Unknown(r), current * 100.0 * r, 1e-11) << resistors << " ohm " << 100 * r;

        // Two sources across the first node make any size singular.
        specs.push_back({1, 0, quorvis_test::FakeVoltageSource, 5.0});
        SolverCircuit doubled(resistors, specs);
        ASSERT_FALSE(doubled.LoopsFailed());
        quorvis::ResetSolverCounters();
        EXPECT_EQ(doubled.Solve(5), -1) << resistors;
        EXPECT_GT(quorvis::ReadSolverCounters().Singular, 0u) << resistors;
    }
}

// Each thread counts in its own block: a reader sees another thread's work,
// also after that thread has ended, and a reset clears it all.
TEST_F(NewtonTest, CountersAddUpTheWorkOfEveryThread)
{
    quorvis::ResetSolverCounters();
    int iterations = 0;
    std::thread worker([&iterations] {
        SolverCircuit circuit(2, Divider(10.0, 1000.0, 2000.0));
        iterations = circuit.Solve(10);
        quorvis::ForgetWorkspaces();
    });
    worker.join();
    ASSERT_GT(iterations, 0);
    SolverCircuit mine(2, Divider(5.0, 1000.0, 1000.0));
    const int own = mine.Solve(10);
    ASSERT_GT(own, 0);
    const QuorvisCounterBlock read = quorvis::ReadSolverCounters();
    EXPECT_EQ(read.Iterations, static_cast<uint64_t>(iterations + own));
    EXPECT_EQ(read.Points, 2u);
    EXPECT_EQ(read.Converged, 2u);
    quorvis::ResetSolverCounters();
    const QuorvisCounterBlock cleared = quorvis::ReadSolverCounters();
    EXPECT_EQ(cleared.Iterations, 0u);
    EXPECT_EQ(cleared.Evaluations, 0u);
}

TEST_F(NewtonTest, NoSolutionRunsToTheLimitWithFiniteValues)
{
    // 2 mA into an element that never carries more than 1 mA.
    SolverCircuit circuit(1, {{0, 1, quorvis_test::FakeCurrentSource, 2e-3},
                              {1, 0, quorvis_test::FakeSaturating, 1e-3}});
    bool finite = true;
    EXPECT_EQ(circuit.Solve(200, &finite), -1);
    EXPECT_TRUE(finite);
}

TEST_F(NewtonTest, ParallelVoltageSourcesAreSingular)
{
    SolverCircuit circuit(1, {{1, 0, quorvis_test::FakeVoltageSource, 5.0},
                              {1, 0, quorvis_test::FakeVoltageSource, 6.0},
                              {1, 0, quorvis_test::FakeResistor, 100.0}});
    ASSERT_FALSE(circuit.LoopsFailed());
    quorvis::ResetSolverCounters();
    bool finite = true;
    EXPECT_EQ(circuit.Solve(50, &finite), -1);
    EXPECT_TRUE(finite);
    EXPECT_TRUE(circuit.Block().Err);
    EXPECT_GT(quorvis::ReadSolverCounters().Singular, 0u);
    for (int k = 0; k < circuit.Branches(); ++k)
        EXPECT_EQ(circuit.Unknown(k), 0.0) << "a singular system moves nothing";
}

TEST_F(NewtonTest, NaNOrFailingComponentKeepsTheLastGoodValues)
{
    // 5 V over R = 1k in series with an element that gives NaN (or fails) above
    // 1 V: its exact share is 2.5 V, so the first step leaves the safe range.
    for (TCalCompo bad : {quorvis_test::FakeNaNBeyond, quorvis_test::FakeFailsBeyond}) {
        quorvis::ForgetWorkspaces();
        SolverCircuit circuit(2, {{1, 0, quorvis_test::FakeVoltageSource, 5.0},
                                  {1, 2, quorvis_test::FakeResistor, 1000.0},
                                  {2, 0, bad, 1000.0, 1.0}});
        TBlockPar& block = circuit.Block();
        block.Ni = 1;
        block.Err = false;
        EXPECT_TRUE(quorvis::Newton(&block));  // the step itself is finite
        EXPECT_FALSE(block.Err);
        std::vector<double> afterStep;
        for (int k = 0; k < circuit.Branches(); ++k)
            afterStep.push_back(circuit.Unknown(k));
        ASSERT_GT(std::fabs(afterStep[2]), 1.0);
        for (int i = 2; i <= 5; ++i) {
            block.Ni = i;
            block.Err = false;
            EXPECT_TRUE(quorvis::Newton(&block));
            EXPECT_TRUE(block.Err);
            for (int k = 0; k < circuit.Branches(); ++k)
                EXPECT_EQ(circuit.Unknown(k), afterStep[static_cast<size_t>(k)]);
        }
    }
}

TEST_F(NewtonTest, BadBlocksAreRefused)
{
    SolverCircuit circuit(2, Divider(10.0, 1000.0, 2000.0));
    TBlockPar& block = circuit.Block();
    EXPECT_TRUE(quorvis::Newton(nullptr));

    TBlockPar wrong = block;
    wrong.j = 5;  // more branches than the arrays hold
    wrong.Err = false;
    EXPECT_TRUE(quorvis::Newton(&wrong));
    EXPECT_TRUE(wrong.Err);

    wrong = block;
    wrong.l = 3;  // more nodes than the incidence matrix has columns
    EXPECT_TRUE(quorvis::Newton(&wrong));

    circuit.Line(1).Indice = 0;  // two lines on branch 0, none on branch 1
    wrong = block;
    wrong.Ni = 1;  // the structure is checked in full when a point starts
    wrong.Err = false;
    EXPECT_TRUE(quorvis::Newton(&wrong));
    EXPECT_TRUE(wrong.Err);
    circuit.Line(1).Indice = 1;

    circuit.Unknown(2) = std::nan("");
    block.Err = false;
    EXPECT_TRUE(quorvis::Newton(&block));
    EXPECT_TRUE(block.Err);
    EXPECT_TRUE(std::isnan(circuit.Unknown(2))) << "the caller's values are not rewritten";
}

TEST_F(NewtonTest, AStampedStructureIsCheckedAgainOnlyWhenTheCallerClearsTheStamp)
{
    SolverCircuit circuit(2, Divider(10.0, 1000.0, 2000.0));
    uint64_t structure = 0;
    ASSERT_GT(circuit.Solve(10, nullptr, &structure), 0);
    const uint64_t first = structure;
    EXPECT_NE(first, 0u) << "the check hands out a stamp";
    const double v2 = circuit.Unknown(2);
    EXPECT_NEAR(v2, 10.0 * 2000.0 / 3000.0, 1e-12);
    ASSERT_GT(circuit.Solve(10, nullptr, &structure), 0);
    EXPECT_EQ(structure, first) << "a stamp that holds is kept";

    // A change the caller does not announce: the solver goes on with the
    // circuit as it checked it (branch 2 still the resistor).
    circuit.Block().TAdr[2] = quorvis_test::FakeFailsBeyond;  // fails at any voltage
    ASSERT_GT(circuit.Solve(10, nullptr, &structure), 0);
    EXPECT_NEAR(circuit.Unknown(2), v2, 1e-12);
    EXPECT_EQ(structure, first);

    // Announced by clearing the stamp: checked, and the new entry is the branch's.
    structure = 0;
    EXPECT_EQ(circuit.Solve(10, nullptr, &structure), -1);
    EXPECT_TRUE(circuit.Block().Err);
    EXPECT_NE(structure, 0u);
    EXPECT_NE(structure, first) << "a new check, a new stamp";

    // Without a stamp every point is checked, as Newton does.
    circuit.Block().TAdr[2] = quorvis_test::FakeResistor;
    EXPECT_GT(circuit.Solve(10, nullptr, nullptr), 0);
    EXPECT_NEAR(circuit.Unknown(2), v2, 1e-12);
    circuit.Block().TAdr[2] = quorvis_test::FakeFailsBeyond;
    EXPECT_EQ(circuit.Solve(10), -1);

    // A stamp handed out for another circuit does not hold for this one.
    circuit.Block().TAdr[2] = quorvis_test::FakeResistor;
    structure = 0;
    ASSERT_GT(circuit.Solve(10, nullptr, &structure), 0);
    SolverCircuit other(2, Divider(5.0, 1000.0, 1000.0));
    uint64_t otherStructure = 0;
    ASSERT_GT(other.Solve(10, nullptr, &otherStructure), 0);
    EXPECT_NE(otherStructure, structure);
    circuit.Block().TAdr[2] = quorvis_test::FakeFailsBeyond;
    EXPECT_EQ(circuit.Solve(10, nullptr, &otherStructure), -1);
}

TEST_F(NewtonTest, FuncCompoEvaluatesOneBranch)
{
    SolverCircuit circuit(2, Divider(10.0, 1000.0, 4000.0));
    ASSERT_GT(circuit.Solve(10), 0);
    TBlockPar copy = circuit.Block();
    TI& ai = circuit.Currents();
    std::u16string ano(5000, u'\0');
    double iq = -1.0;
    int16_t ok = -1;

    EXPECT_FALSE(quorvis::FuncCompo(&copy, 5, 2, &ai, &iq, 2, true, ano.data(), 5000, &ok));
    EXPECT_NEAR(ai[2], 8.0 / 4000.0, 1e-15);  // 10 V x 4k / 5k = 8 V over 4k
    EXPECT_NEAR(iq, 8.0 / 4000.0, 1e-15);
    EXPECT_EQ(ok, 4);
    EXPECT_FALSE(quorvis::FuncCompo(&copy, 5, 0, &ai, &iq, 0, true, ano.data(), 5000, &ok));
    EXPECT_EQ(ok, 1);  // the voltage source's end-of-point code
    EXPECT_FALSE(quorvis::FuncCompo(&copy, 1, 1, &ai, &iq, 1, true, ano.data(), 5000, &ok));
    EXPECT_NEAR(iq, 2.0, 1e-12);  // operation 1 hands back the branch voltage

    EXPECT_TRUE(quorvis::FuncCompo(&copy, 5, 0, &ai, &iq, 3, true, ano.data(), 5000, &ok)) << "branch beyond b";
    EXPECT_TRUE(quorvis::FuncCompo(&copy, 5, 0, &ai, &iq, -1, true, ano.data(), 5000, &ok));
    EXPECT_TRUE(quorvis::FuncCompo(&copy, 5, 4, &ai, &iq, 0, true, ano.data(), 5000, &ok)) << "line beyond the lines";
    EXPECT_TRUE(quorvis::FuncCompo(&copy, 5, 3, &ai, &iq, 0, true, ano.data(), 5000, &ok)) << "the ground line";
    EXPECT_TRUE(quorvis::FuncCompo(&copy, 5, 1, &ai, &iq, 2, true, ano.data(), 5000, &ok)) << "line of another branch";
    EXPECT_TRUE(quorvis::FuncCompo(nullptr, 5, 0, &ai, &iq, 0, true, ano.data(), 5000, &ok));
    EXPECT_TRUE(quorvis::FuncCompo(&copy, 5, 0, nullptr, &iq, 0, true, ano.data(), 5000, &ok));
    EXPECT_TRUE(quorvis::FuncCompo(&copy, 5, 0, &ai, nullptr, 0, true, ano.data(), 5000, &ok));
}

TEST_F(NewtonTest, FuncCompoReportsTheComponentFailure)
{
    SolverCircuit circuit(1, {{1, 0, quorvis_test::FakeVoltageSource, 5.0},
                              {1, 0, quorvis_test::FakeFailsBeyond, 1000.0, 1.0}});
    circuit.Unknown(1) = 5.0;
    TBlockPar copy = circuit.Block();
    double iq = 0.0;
    int16_t ok = 0;
    EXPECT_TRUE(quorvis::FuncCompo(&copy, 5, 1, &circuit.Currents(), &iq, 1, true, nullptr, 0, &ok));
}

}  // namespace

namespace {

TEST_F(NewtonTest, TransistorBenchSweepConvergesInFewIterations)
{
    // The test bench's way: curves of Vce from 0 to 20 V in 329 steps, each
    // point started from the last, each curve from zero.
    const quorvis_test::TransistorValues values;
    SolverCircuit circuit(quorvis_test::kTransistorBenchNodes, quorvis_test::TransistorBench(values, 0.0, 0.0));
    ASSERT_FALSE(circuit.LoopsFailed());
    circuit.Block().VPci = 1e-6;
    quorvis::ResetSolverCounters();
    int points = 0;
    for (double ib : {0.0, 10e-6, 20e-6, 40e-6}) {
        circuit.Line(2).RDonne[0] = ib;
        for (int k = 0; k < circuit.Branches(); ++k)
            circuit.Unknown(k) = 0.0;
        for (int step = 0; step <= 329; ++step) {
            const double vce = 20.0 * step / 329;
            circuit.Line(0).RDonne[0] = vce;
            bool finite = true;
            ASSERT_GT(circuit.Solve(100, &finite), 0) << "Ib " << ib << " Vce " << vce;
            ASSERT_TRUE(finite);
            ++points;
            if (ib > 0.0 && vce > 1.0) {
                // Forward active: the collector current (through the 1 ohm,
                // branch 1) is BF times the base current that reaches the
                // transistor (the source less the 1e8 ohm's share).
                const double ic = circuit.Unknown(1) / 1.0;
                const double ibIn = ib - circuit.Unknown(3) / 1e8;
                EXPECT_NEAR(ic, values.bf * ibIn, 1e-6 * values.bf * ibIn) << "Vce " << vce;
            }
        }
    }
    const QuorvisCounterBlock counters = quorvis::ReadSolverCounters();
    const double perPoint = static_cast<double>(counters.Iterations) / points;
    EXPECT_LE(perPoint, 3.5) << "mean Newton iterations per point";
    EXPECT_EQ(counters.Singular, 0u);
    EXPECT_EQ(counters.Failures, 0u);
    std::printf("%d points: %.2f iterations, %.1f evaluations per point\n", points, perPoint,
                static_cast<double>(counters.Evaluations) / points);
}

}  // namespace
