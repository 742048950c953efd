// The math library's Newton solver on a 12-branch diode ladder: the cost of one
// iteration (base pass, sparse Jacobian, LU) and of a swept operating point.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "family/quorvis/Quorvis.h"
#include "tests/quorvis/SolverCircuit.h"

namespace {

using quorvis_test::BranchSpec;

std::vector<BranchSpec> Ladder()
{
    return {
        {1, 0, quorvis_test::FakeVoltageSource, 5.0},  {1, 2, quorvis_test::FakeResistor, 1e3},
        {2, 0, quorvis_test::FakeDiode, 1e-14, 1.0},   {2, 3, quorvis_test::FakeResistor, 2.2e3},
        {3, 0, quorvis_test::FakeDiode, 1e-15, 1.2},   {3, 4, quorvis_test::FakeResistor, 4.7e3},
        {4, 0, quorvis_test::FakeDiode, 1e-13, 1.0},   {4, 5, quorvis_test::FakeResistor, 10e3},
        {5, 0, quorvis_test::FakeDiode, 1e-14, 1.8},   {5, 0, quorvis_test::FakeResistor, 100e3},
        {1, 3, quorvis_test::FakeResistor, 3.3e3},     {0, 4, quorvis_test::FakeCurrentSource, 1e-4},
    };
}

void Report(benchmark::State& state, const QuorvisCounterBlock& before, const QuorvisCounterBlock& after,
            double points)
{
    const double iterations = static_cast<double>(after.Iterations - before.Iterations);
    const double evaluations = static_cast<double>(after.Evaluations - before.Evaluations);
    state.counters["iterations"] = benchmark::Counter(iterations, benchmark::Counter::kIsRate |
                                                                      benchmark::Counter::kInvert);
    state.counters["evals/iter"] = evaluations / iterations;
    state.counters["jacobians/iter"] = static_cast<double>(after.Jacobians - before.Jacobians) / iterations;
    if (points > 0) {
        state.counters["iters/point"] = iterations / points;
        state.counters["evals/point"] = evaluations / points;
    }
}

// One Newton call that builds a fresh Jacobian: each call starts a point
// from the same values near the solution (not a solution itself, so that no
// prediction or carried factorisation applies).
void BM_NewtonIteration(benchmark::State& state)
{
    quorvis::ForgetWorkspaces();
    quorvis_test::SolverCircuit circuit(5, Ladder());
    if (circuit.LoopsFailed() || circuit.Solve(100) < 0) {
        state.SkipWithError("the ladder does not solve");
        return;
    }
    std::vector<double> start;
    for (int k = 0; k < circuit.Branches(); ++k)
        start.push_back(circuit.Unknown(k) * (1.0 + 1e-3));
    TBlockPar& block = circuit.Block();
    const QuorvisCounterBlock before = quorvis::ReadSolverCounters();
    for (auto _ : state) {
        for (int k = 0; k < circuit.Branches(); ++k)
            circuit.Unknown(k) = start[static_cast<size_t>(k)];
        block.Ni = 1;
        benchmark::DoNotOptimize(quorvis::Newton(&block));
    }
    Report(state, before, quorvis::ReadSolverCounters(), 0);
}
BENCHMARK(BM_NewtonIteration);

// A sweep of the source from 0 to 10 V in 330 points, each started from the
// previous one, as the test bench sweeps its generator; the argument is the
// precision VPci as a negative power of ten.
void BM_NewtonSweepPoint(benchmark::State& state)
{
    quorvis::ForgetWorkspaces();
    quorvis_test::SolverCircuit circuit(5, Ladder());
    circuit.Block().VPci = std::pow(10.0, -static_cast<double>(state.range(0)));
    if (circuit.LoopsFailed() || circuit.Solve(100) < 0) {
        state.SkipWithError("the ladder does not solve");
        return;
    }
    constexpr int kPoints = 330;
    const QuorvisCounterBlock before = quorvis::ReadSolverCounters();
    int64_t points = 0;
    int64_t failed = 0;
    for (auto _ : state) {
        for (int p = 0; p < kPoints; ++p) {
            circuit.Line(0).RDonne[0] = 10.0 * p / (kPoints - 1);
            if (circuit.Solve(100) < 0)
                ++failed;
        }
        points += kPoints;
    }
    if (failed > 0)
        state.SkipWithError("a point did not converge");
    Report(state, before, quorvis::ReadSolverCounters(), static_cast<double>(points));
    state.SetItemsProcessed(points);
}
BENCHMARK(BM_NewtonSweepPoint)->Arg(3)->Arg(4)->Arg(6)->Arg(7)->Arg(9)->Unit(benchmark::kMicrosecond);

// The test bench's arrangement with an Ebers-Moll-like fake transistor: six
// curves of Ib (0 to 50 uA) of 330 Vce points (0 to 20 V), each curve from zero.
void BM_TransistorSweep(benchmark::State& state)
{
    quorvis::ForgetWorkspaces();
    quorvis_test::SolverCircuit circuit(quorvis_test::kTransistorBenchNodes,
                                        quorvis_test::TransistorBench(quorvis_test::TransistorValues{}, 0.0, 0.0));
    if (circuit.LoopsFailed()) {
        state.SkipWithError("no loop matrix");
        return;
    }
    circuit.Block().VPci = 1e-6;
    const QuorvisCounterBlock before = quorvis::ReadSolverCounters();
    int64_t points = 0;
    int64_t failed = 0;
    for (auto _ : state) {
        for (int curve = 0; curve <= 5; ++curve) {
            circuit.Line(2).RDonne[0] = 10e-6 * curve;
            for (int k = 0; k < circuit.Branches(); ++k)
                circuit.Unknown(k) = 0.0;
            for (int step = 0; step < 330; ++step) {
                circuit.Line(0).RDonne[0] = 20.0 * step / 329;
                if (circuit.Solve(100) < 0)
                    ++failed;
            }
            points += 330;
        }
    }
    if (failed > 0)
        state.SkipWithError("a point did not converge");
    Report(state, before, quorvis::ReadSolverCounters(), static_cast<double>(points));
    state.SetItemsProcessed(points);
}
BENCHMARK(BM_TransistorSweep)->Unit(benchmark::kMicrosecond);

}  // namespace
