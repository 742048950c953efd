// A small circuit for the solver, built the way a host builds one: calculation
// lines with branch indexes, the incidence matrix, the loop matrix from CycMat,
// the calculation entries and the block. Fake components below read their
// values from RDonne. Used by the tests and the benchmark.
#pragma once

#include <cstdint>
#include <vector>

#include "contract/UtilTrU4.h"

namespace quorvis_test {

// Fake calculation entries (operation 1 and 2: Ai[k] = current, iq = branch
// voltage for operation 1; the current for operation 2).
// Resistor: unknown voltage V, current V / RDonne[0].
bool FakeResistor(uint16_t, PTAc*, PTRc*, uint16_t, TabDll*, int32_t, TI*, TI*, double*, TI*, int32_t, TI*, TI*,
                  double, double, double, bool, char16_t*, int32_t, TA*, int16_t*, PTPa*, int32_t);
// Voltage source: unknown current I; voltage RDonne[0], current I. Operation 5 gives Ok 1.
bool FakeVoltageSource(uint16_t, PTAc*, PTRc*, uint16_t, TabDll*, int32_t, TI*, TI*, double*, TI*, int32_t, TI*,
                       TI*, double, double, double, bool, char16_t*, int32_t, TA*, int16_t*, PTPa*, int32_t);
// Current source: unknown voltage V; current RDonne[0] (from pin 0 to pin 1 inside).
bool FakeCurrentSource(uint16_t, PTAc*, PTRc*, uint16_t, TabDll*, int32_t, TI*, TI*, double*, TI*, int32_t, TI*,
                       TI*, double, double, double, bool, char16_t*, int32_t, TA*, int16_t*, PTPa*, int32_t);
// Diode: Is = RDonne[0], n = RDonne[1]; I = Is (exp(V / (n Ut)) - 1), Ut at the
// ambient temperature; writes the hint TY[k][1] = 0.8 n.
bool FakeDiode(uint16_t, PTAc*, PTRc*, uint16_t, TabDll*, int32_t, TI*, TI*, double*, TI*, int32_t, TI*, TI*,
               double, double, double, bool, char16_t*, int32_t, TA*, int16_t*, PTPa*, int32_t);
// Diode with a breakdown knee: Is = RDonne[0], n = RDonne[1], BV = RDonne[2];
// I = Is (exp(V / (n Ut)) - 1) + V x 1 nS above -BV and 1 A/V more below it,
// as a base-collector junction breaks down; writes the hints TY[k][0] = -BV
// and TY[k][1] = 0.8 n.
bool FakeBreakdownDiode(uint16_t, PTAc*, PTRc*, uint16_t, TabDll*, int32_t, TI*, TI*, double*, TI*, int32_t, TI*,
                        TI*, double, double, double, bool, char16_t*, int32_t, TA*, int16_t*, PTPa*, int32_t);
// Voltage-controlled current source: I = RDonne[0] x (voltage unknown of branch RDonne[1]).
bool FakeTransconductance(uint16_t, PTAc*, PTRc*, uint16_t, TabDll*, int32_t, TI*, TI*, double*, TI*, int32_t,
                          TI*, TI*, double, double, double, bool, char16_t*, int32_t, TA*, int16_t*, PTPa*,
                          int32_t);
// Saturating element: I = RDonne[0] tanh(V); no current beyond RDonne[0] exists.
bool FakeSaturating(uint16_t, PTAc*, PTRc*, uint16_t, TabDll*, int32_t, TI*, TI*, double*, TI*, int32_t, TI*,
                    TI*, double, double, double, bool, char16_t*, int32_t, TA*, int16_t*, PTPa*, int32_t);
// Cubic element: I = RDonne[0] V^3. At 0 V it has a triple root, where each
// Newton step takes a third of the voltage off: convergence is linear.
bool FakeCubic(uint16_t, PTAc*, PTRc*, uint16_t, TabDll*, int32_t, TI*, TI*, double*, TI*, int32_t, TI*, TI*,
               double, double, double, bool, char16_t*, int32_t, TA*, int16_t*, PTPa*, int32_t);
// Resistor RDonne[0] that returns a NaN current once |V| > RDonne[1].
bool FakeNaNBeyond(uint16_t, PTAc*, PTRc*, uint16_t, TabDll*, int32_t, TI*, TI*, double*, TI*, int32_t, TI*,
                   TI*, double, double, double, bool, char16_t*, int32_t, TA*, int16_t*, PTPa*, int32_t);
// Resistor RDonne[0] that reports a failure (true) once |V| > RDonne[1].
bool FakeFailsBeyond(uint16_t, PTAc*, PTRc*, uint16_t, TabDll*, int32_t, TI*, TI*, double*, TI*, int32_t, TI*,
                     TI*, double, double, double, bool, char16_t*, int32_t, TA*, int16_t*, PTPa*, int32_t);

// Transport core between collector (pin 0) and emitter (pin 1): IS = RDonne[0],
// I = IS (exp(Vbe / Ut) - exp(Vbc / Ut)) with Vbe the voltage unknown of branch
// RDonne[1] and Vbc that of branch RDonne[2]; writes their hints 0.8 x 1.
bool FakeCore(uint16_t, PTAc*, PTRc*, uint16_t, TabDll*, int32_t, TI*, TI*, double*, TI*, int32_t, TI*, TI*,
              double, double, double, bool, char16_t*, int32_t, TA*, int16_t*, PTPa*, int32_t);
// Capacitance RDonne[0] against the previous voltage Par[k] over the time step
// T; hint 0.8 x RDonne[1].
bool FakeCapacitor(uint16_t, PTAc*, PTRc*, uint16_t, TabDll*, int32_t, TI*, TI*, double*, TI*, int32_t, TI*, TI*,
                   double, double, double, bool, char16_t*, int32_t, TA*, int16_t*, PTPa*, int32_t);

// Thermal voltage the fake diode uses: k T / q at `celsius`.
double FakeThermalVoltage(double celsius);

struct BranchSpec {
    int node0;  // node of pin 0 (0 = ground)
    int node1;  // node of pin 1
    TCalCompo entry;
    double value0 = 0.0;
    double value1 = 0.0;
    double value2 = 0.0;
};

// An NPN in the test bench's arrangement: Vce source (branch 0) with 1 ohm
// (branch 1), base current source (2) with 1e8 ohm (3), series resistances RC
// (4), RB (5), RE (6), the core (7), base-collector (8) and base-emitter (9)
// junctions with IS / BR and IS / BF, and their capacitances (10, 11).
struct TransistorValues {
    double is = 1e-15, bf = 100.0, br = 2.0, rc = 10.0, rb = 100.0, re = 1.0;
};
std::vector<BranchSpec> TransistorBench(const TransistorValues& values, double vce, double ib);
constexpr int kTransistorBenchNodes = 6;

class SolverCircuit {
public:
    // `nodes` is N, the nodes other than ground; lines are the branches in
    // order, followed by one ground line without branch when `groundLine`.
    SolverCircuit(int nodes, std::vector<BranchSpec> branches, bool groundLine = true);
    ~SolverCircuit();
    SolverCircuit(const SolverCircuit&) = delete;
    SolverCircuit& operator=(const SolverCircuit&) = delete;

    int Branches() const { return static_cast<int>(specs_.size()); }
    int Nodes() const { return nodes_; }
    // The loop matrix through quorvis' CycMat; its result (true on failure).
    bool LoopsFailed() const { return loopsFailed_; }

    TBlockPar& Block() { return block_; }
    TBlockPar* BlockPtr() { return &block_; }
    double& Unknown(int k) { return vm_[k]; }
    RComposant& Line(int s) { return lines_[s]; }
    TI& Currents() { return ai_; }
    PTPa Parameters() { return parms_; }

    // Newton with Ni = 1, 2, ... until it reports convergence or `limit`
    // iterations; the number of iterations, or -1 when it never converged.
    // `finiteAlways` (optional) turns false if Vm ever held a non-finite entry.
    // `structure` is the caller's stamp for NewtonKept; without one every point
    // is checked, as Newton does.
    int Solve(int limit, bool* finiteAlways = nullptr, uint64_t* structure = nullptr);

private:
    int nodes_;
    std::vector<BranchSpec> specs_;
    bool loopsFailed_ = true;
    PTAc components_ = nullptr;
    PTRc lines_ = nullptr;
    TA a_ = nullptr;
    TA c_ = nullptr;
    TCalCompo* tadr_ = nullptr;
    TGest* gest_ = nullptr;
    TI vm_ = nullptr;
    TI par_ = nullptr;
    TI par2_ = nullptr;
    TI ai_ = nullptr;
    PTPa parms_ = nullptr;
    TabDll table_ = nullptr;
    TBlockPar block_{};
};

}  // namespace quorvis_test
