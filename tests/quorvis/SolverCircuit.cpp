/*
 * Builds small test circuits in the data structures the quorvis solver works on, with simple
 * component models whose behaviour can be worked out by hand. Each model computes a branch voltage
 * and current from the values in its line and from the unknowns in vm, and Finish() hands out the
 * one the operation asks for. The constructor turns the branch list into lines, an incidence
 * matrix and a table of entries, lets CycMat work on the matrices and ties everything together in
 * block_. Solve() then calls NewtonKept on that block until it converges. The block points at the
 * object's own members, so the object must stay in place while it is used.
 */
#include "tests/quorvis/SolverCircuit.h"

#include <cmath>
#include <limits>

#include "family/quorvis/Quorvis.h"
#include "contract/SharedArray.h"

namespace quorvis_test {

namespace {

const RComposant& LineOf(PTRc* r, int32_t i) { return (*r)[i]; }

// Shared ending of the fake entries: operation 1 hands back the voltage,
// operation 2 the current, 5 and 6 the end-of-point codes.
bool Finish(uint16_t op, double voltage, double current, TI* ai, double* iq, int32_t k, int16_t* ok,
            int16_t endCode)
{
    // Operations 1, 2 and 5 also store the current in ai[k], while 6 and unknown operations leave
    // it alone. The result is false in every case, which means no failure; a model that wants to
    // fail returns true itself.
    switch (op) {
    case 1:
        (*ai)[k] = current;
        *iq = voltage;
        return false;
    case 2:
        (*ai)[k] = current;
        *iq = current;
        return false;
    case 5:
        (*ai)[k] = current;
        *iq = current;
        *ok = endCode;
        return false;
    case 6:
        *ok = 4;
        // This code is fixed: operation 6 ignores endCode, so a voltage source that gives 1 for
        // operation 5 still gives 4 here.
        return false;
    default:
        *iq = 0.0;
        return false;
    }
}

}  // namespace

// k * T / q with the temperature turned into kelvin: 25 degrees are 298.15 K and give about
// 0.02569 V.
double FakeThermalVoltage(double celsius) { return 1.380649e-23 * (celsius + 273.15) / 1.602176634e-19; }

bool FakeResistor(uint16_t op, PTAc*, PTRc* r, uint16_t, TabDll*, int32_t i, TI* ai, TI*, double* iq, TI* vm,
                  int32_t k, TI*, TI*, double, double, double, bool, char16_t*, int32_t, TA*, int16_t* ok, PTPa*,
                  int32_t)
{
    // The unknown of this branch is its voltage. The first value is the resistance and must not be
    // zero: 2 V across 1000 ohm gives 2 mA.
    const double v = (*vm)[k];
    return Finish(op, v, v / LineOf(r, i).RDonne[0], ai, iq, k, ok, 4);
}

bool FakeVoltageSource(uint16_t op, PTAc*, PTRc* r, uint16_t, TabDll*, int32_t i, TI* ai, TI*, double* iq, TI* vm,
                       int32_t k, TI*, TI*, double, double, double, bool, char16_t*, int32_t, TA*, int16_t* ok,
                       PTPa*, int32_t)
{
    // The roles are swapped here: the voltage is the given value, and the unknown in vm[k] is the
    // current. A reader of vm must not take this entry for a voltage.
    return Finish(op, LineOf(r, i).RDonne[0], (*vm)[k], ai, iq, k, ok, 1);
}

bool FakeCurrentSource(uint16_t op, PTAc*, PTRc* r, uint16_t, TabDll*, int32_t i, TI* ai, TI*, double* iq, TI* vm,
                       int32_t k, TI*, TI*, double, double, double, bool, char16_t*, int32_t, TA*, int16_t* ok,
                       PTPa*, int32_t)
{
    // The counterpart of the voltage source: the current is given and vm[k] is the voltage that
    // results.
    return Finish(op, (*vm)[k], LineOf(r, i).RDonne[0], ai, iq, k, ok, 4);
}

bool FakeDiode(uint16_t op, PTAc*, PTRc* r, uint16_t, TabDll*, int32_t i, TI* ai, TI*, double* iq, TI* vm, int32_t k,
               TI*, TI*, double, double ta, double, bool, char16_t*, int32_t, TA* ty, int16_t* ok, PTPa*, int32_t)
{
    const RComposant& line = LineOf(r, i);
    const double is = line.RDonne[0];
    const double n = line.RDonne[1];
    const double v = (*vm)[k];
    // The exponent is capped at 700 because exp overflows a double a little above 709. With n = 1
    // at 25 degrees the cap is reached near 18 V, and beyond it the current stays constant. expm1
    // keeps small currents exact near 0 V.
    const double x = std::min(v / (n * FakeThermalVoltage(ta)), 700.0);
    (*ty)[k][1] = 0.8 * n;
    return Finish(op, v, is * std::expm1(x), ai, iq, k, ok, 4);
}

bool FakeBreakdownDiode(uint16_t op, PTAc*, PTRc* r, uint16_t, TabDll*, int32_t i, TI* ai, TI*, double* iq, TI* vm,
                        int32_t k, TI*, TI*, double, double ta, double, bool, char16_t*, int32_t, TA* ty, int16_t* ok,
                        PTPa*, int32_t)
{
    const RComposant& line = LineOf(r, i);
    const double is = line.RDonne[0], n = line.RDonne[1], bv = line.RDonne[2];
    const double v = (*vm)[k];
    const double x = std::min(v / (n * FakeThermalVoltage(ta)), 700.0);
    // Past -bv the branch conducts like 1 ohm. With bv = 5, a voltage of -6 V adds -1 A. The term
    // is zero at -bv itself, so the curve has no jump there.
    const double breakdown = v < -bv ? (v + bv) * 1.0 : 0.0;
    (*ty)[k][0] = -bv;
    (*ty)[k][1] = 0.8 * n;
    // The 1e-9 term is a small leakage that keeps a slope in reverse, where expm1 has flattened
    // out at -1.
    return Finish(op, v, is * std::expm1(x) + v * 1e-9 + breakdown, ai, iq, k, ok, 4);
}

bool FakeTransconductance(uint16_t op, PTAc*, PTRc* r, uint16_t, TabDll*, int32_t i, TI* ai, TI*, double* iq,
                          TI* vm, int32_t k, TI*, TI*, double, double, double, bool, char16_t*, int32_t, TA*,
                          int16_t* ok, PTPa*, int32_t)
{
    const RComposant& line = LineOf(r, i);
    // The second value is the index of the controlling branch, counted from 0 and kept as a
    // double. It must name an existing branch, as it indexes vm directly.
    const int control = static_cast<int>(line.RDonne[1]);
    return Finish(op, (*vm)[k], line.RDonne[0] * (*vm)[control], ai, iq, k, ok, 4);
}

bool FakeSaturating(uint16_t op, PTAc*, PTRc* r, uint16_t, TabDll*, int32_t i, TI* ai, TI*, double* iq, TI* vm,
                    int32_t k, TI*, TI*, double, double, double, bool, char16_t*, int32_t, TA*, int16_t* ok, PTPa*,
                    int32_t)
{
    const double v = (*vm)[k];
    // The current can never exceed the first value in size. At 3 V it has already reached 99.5
    // percent of it, so the slope there is almost zero.
    return Finish(op, v, LineOf(r, i).RDonne[0] * std::tanh(v), ai, iq, k, ok, 4);
}

bool FakeCubic(uint16_t op, PTAc*, PTRc* r, uint16_t, TabDll*, int32_t i, TI* ai, TI*, double* iq, TI* vm, int32_t k,
               TI*, TI*, double, double, double, bool, char16_t*, int32_t, TA*, int16_t* ok, PTPa*, int32_t)
{
    const double v = (*vm)[k];
    // The slope is 3 * value * v * v, which vanishes at 0 V: a start from zero gives Newton's
    // method no conductance to work with.
    return Finish(op, v, LineOf(r, i).RDonne[0] * v * v * v, ai, iq, k, ok, 4);
}

bool FakeNaNBeyond(uint16_t op, PTAc*, PTRc* r, uint16_t, TabDll*, int32_t i, TI* ai, TI*, double* iq, TI* vm,
                   int32_t k, TI*, TI*, double, double, double, bool, char16_t*, int32_t, TA*, int16_t* ok, PTPa*,
                   int32_t)
{
    const RComposant& line = LineOf(r, i);
    const double v = (*vm)[k];
    // Beyond the limit in the second value the model reports success but hands back a NaN current.
    // Exactly at the limit it is still an ordinary resistor.
    const double current =
        std::fabs(v) > line.RDonne[1] ? std::numeric_limits<double>::quiet_NaN() : v / line.RDonne[0];
    return Finish(op, v, current, ai, iq, k, ok, 4);
}

bool FakeFailsBeyond(uint16_t op, PTAc*, PTRc* r, uint16_t, TabDll*, int32_t i, TI* ai, TI*, double* iq, TI* vm,
                     int32_t k, TI*, TI*, double, double, double, bool, char16_t*, int32_t, TA*, int16_t* ok,
                     PTPa*, int32_t)
{
    const RComposant& line = LineOf(r, i);
    const double v = (*vm)[k];
    // The failure is reported before Finish(), so iq, ai and ok keep what they held.
    if (std::fabs(v) > line.RDonne[1])
        return true;
    return Finish(op, v, v / line.RDonne[0], ai, iq, k, ok, 4);
}

bool FakeCore(uint16_t op, PTAc*, PTRc* r, uint16_t, TabDll*, int32_t i, TI* ai, TI*, double* iq, TI* vm, int32_t k,
              TI*, TI*, double, double ta, double, bool, char16_t*, int32_t, TA* ty, int16_t* ok, PTPa*, int32_t)
{
    const RComposant& line = LineOf(r, i);
    // The second and third values are the indices of the two junction branches. This branch only
    // reads their voltages; its own vm[k] does not influence the current.
    const int be = static_cast<int>(line.RDonne[1]);
    const int bc = static_cast<int>(line.RDonne[2]);
    const double ut = FakeThermalVoltage(ta);
    const double eF = std::exp(std::min((*vm)[be] / ut, 700.0));
    const double eR = std::exp(std::min((*vm)[bc] / ut, 700.0));
    (*ty)[be][1] = 0.8;
    (*ty)[bc][1] = 0.8;
    // The usual -1 of both exponentials cancels in the difference, so equal junction voltages give
    // no current.
    return Finish(op, (*vm)[k], line.RDonne[0] * (eF - eR), ai, iq, k, ok, 4);
}

bool FakeCapacitor(uint16_t op, PTAc*, PTRc* r, uint16_t, TabDll*, int32_t i, TI* ai, TI*, double* iq, TI* vm,
                   int32_t k, TI* par, TI*, double, double, double t, bool, char16_t*, int32_t, TA* ty, int16_t* ok,
                   PTPa*, int32_t)
{
    const RComposant& line = LineOf(r, i);
    const double v = (*vm)[k];
    (*ty)[k][1] = 0.8 * line.RDonne[1];
    // Backward Euler: the change from the earlier voltage in par[k], divided by the step. With a
    // step as long as the 1e40 the constructor puts into block_.T, 1 pF and a change of 1 V give
    // 1e-52 A, practically an open branch. The end code is 3.
    return Finish(op, v, line.RDonne[0] * (v - (*par)[k]) / t, ai, iq, k, ok, 3);
}

// The order of the list is part of the circuit: the core names its junctions by position, 9 for
// the diode from B' to E' and 8 for the one from B' to C'. A branch inserted before them means
// changing both numbers. The diodes carry is / bf and is / br, so with bf = 100 the forward base
// current is a hundredth of the core's. There are 12 branches and 6 nodes besides ground.
std::vector<BranchSpec> TransistorBench(const TransistorValues& x, double vce, double ib)
{
    // Nodes: 1 source side of the 1 ohm, 2 collector, 3 base, 4 C', 5 B', 6 E'.
    return {
        {1, 0, FakeVoltageSource, vce},     {1, 2, FakeResistor, 1.0},
        {0, 3, FakeCurrentSource, ib},      {3, 0, FakeResistor, 1e8},
        {2, 4, FakeResistor, x.rc},         {3, 5, FakeResistor, x.rb},
        {6, 0, FakeResistor, x.re},         {4, 6, FakeCore, x.is, 9.0, 8.0},
        {5, 4, FakeDiode, x.is / x.br, 1.0}, {5, 6, FakeDiode, x.is / x.bf, 1.0},
        {5, 4, FakeCapacitor, 1e-12, 1.0},  {5, 6, FakeCapacitor, 2e-12, 1.0},
    };
}

SolverCircuit::SolverCircuit(int nodes, std::vector<BranchSpec> branches, bool groundLine)
    : nodes_(nodes), specs_(std::move(branches))
{
    const int b = Branches();
    // The optional ground line comes last. It has a line and a gest_ entry but no branch, so it is
    // marked with Indice -1 and has no row in the matrices and no entry in tadr_.
    const int lineCount = b + (groundLine ? 1 : 0);
    components_ = SharedArray<AComposant>::Create(1);
    lines_ = SharedArray<RComposant>::Create(lineCount);
    for (int s = 0; s < lineCount; ++s) {
        RComposant& line = lines_[s];
        line.RComposant = CodeRes;
        line.RNumCompo = s < b ? 2 : 0;
        line.RangCompo = static_cast<uint16_t>(s + 1);
        line.RNbBorn = 2;
        line.Indice = static_cast<int16_t>(s < b ? s : -1);
        if (s < b) {
            line.RDonne[0] = specs_[static_cast<size_t>(s)].value0;
            line.RDonne[1] = specs_[static_cast<size_t>(s)].value1;
            line.RDonne[2] = specs_[static_cast<size_t>(s)].value2;
        }
    }
    // Incidence: row j has -1 at its pin 0 node and +1 at its pin 1 node.
    a_ = SharedArray<TI>::Create(b);
    c_ = SharedArray<TI>::Create(b);
    tadr_ = SharedArray<TCalCompo>::Create(b);
    for (int j = 0; j < b; ++j) {
        // There is one column for each node and one for ground, column 0. Adding instead of
        // assigning makes a branch with both pins on one node cancel to zero. A branch from 2 to 4
        // gets -1 in column 2 and +1 in column 4.
        a_[j] = SharedArray<double>::Create(nodes + 1);
        a_[j][specs_[static_cast<size_t>(j)].node0] += -1.0;
        a_[j][specs_[static_cast<size_t>(j)].node1] += 1.0;
        // A connected circuit has b - nodes independent loops when ground is not counted: 12 - 6 =
        // 6 for the transistor bench.
        c_[j] = SharedArray<double>::Create(b - nodes);
        tadr_[j] = specs_[static_cast<size_t>(j)].entry;
    }
    gest_ = SharedArray<TGest>::Create(lineCount);
    vm_ = SharedArray<double>::Create(b);
    par_ = SharedArray<double>::Create(b);
    par2_ = SharedArray<double>::Create(1);
    par2_[0] = 25.0;
    ai_ = SharedArray<double>::Create(b);
    parms_ = SharedArray<double>::Create(8);
    parms_[3] = 100;
    parms_[5] = 1e-7;

    block_.Ni = 1;
    // Several of these are last indices and not counts: b - 1 is the last branch and lineCount - 1
    // the last line.
    block_.j = b - 1;
    block_.l = nodes;
    block_.JNbrComposant = static_cast<uint16_t>(lineCount - 1);
    block_.T = 1e40;
    block_.VPci = parms_[5];
    block_.VTa = 25.0;
    // Some fields take the address of a member and others a copy of the array handle. Replacing
    // par_ or vm_ later would therefore not reach the block, and a copied or moved object would
    // leave it pointing into the old one.
    block_.Pa = &components_;
    block_.PR = &lines_;
    block_.A = &a_;
    block_.C = &c_;
    block_.Par = par_;
    block_.Par2 = par2_;
    block_.Vm = vm_;
    block_.PD = &table_;
    block_.Parms = &parms_;
    block_.TAdr = tadr_;
    block_.Gest = gest_;
    // This has to come after the incidence rows are filled. The limits are last indices again, 11,
    // 5 and 5 for the bench. A failure is only stored, not thrown.
    loopsFailed_ = quorvis::CycMat(&a_, b - 1, nodes - 1, &c_, b - nodes - 1);
}

SolverCircuit::~SolverCircuit()
{
    // The rows go first, since they are reached through the outer arrays released after them.
    for (int j = 0; j < Branches(); ++j) {
        SharedArray<double>::Release(a_[j]);
        SharedArray<double>::Release(c_[j]);
    }
    SharedArray<TI>::Release(a_);
    SharedArray<TI>::Release(c_);
    SharedArray<TCalCompo>::Release(tadr_);
    SharedArray<TGest>::Release(gest_);
    SharedArray<double>::Release(vm_);
    SharedArray<double>::Release(par_);
    SharedArray<double>::Release(par2_);
    SharedArray<double>::Release(ai_);
    SharedArray<double>::Release(parms_);
    SharedArray<RComposant>::Release(lines_);
    SharedArray<AComposant>::Release(components_);
}

int SolverCircuit::Solve(int limit, bool* finiteAlways, uint64_t* structure)
{
    // The iteration number starts at 1 and Err is cleared before each step. vm_ is not reset here,
    // so another call to Solve() goes on from the values the last one left.
    for (int i = 1; i <= limit; ++i) {
        block_.Ni = i;
        block_.Err = false;
        const bool notConverged = quorvis::NewtonKept(&block_, structure);
        // The flag is only ever cleared, so the caller must set it to true first. The check also
        // covers steps that did not converge, and thus catches a NaN that appears on the way and
        // is gone at the end.
        if (finiteAlways != nullptr)
            for (int k = 0; k < Branches(); ++k)
                if (!std::isfinite(vm_[k]))
                    *finiteAlways = false;
        // The result is the number of steps used. -1 means that the limit ran out, or that it was
        // below 1 and no step was made.
        if (!notConverged)
            return i;
    }
    return -1;
}

}  // namespace quorvis_test
