// The measurement's state and steps, shared by the files that make it up: the
// sweep over the curves and their points (Sweep.cpp) and the solve of one
// point (PointSolve.cpp). Internal to the bench.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "contract/PluginExports.h"
#include "contract/SharedArray.h"
#include "plugin/MathLibrary.h"
#include "plugin/Messages.h"
#include "platform/Mutex.h"
#include "testbench/Sweep.h"
#include "testbench/Topology.h"

namespace qimtra::measurement {

// Chart geometry (pixels) and scales.
constexpr int32_t OriginX = 218;      // x of Vce = 0 and Ib = 0 on HautTra, of Ib = 0 on BasTra
constexpr int32_t OriginY = 255;      // y of Ic = 0 on HautTra
constexpr double VcePixels = 329.0;   // pixels for VceMaxi
constexpr double IcPixels = 252.0;    // pixels for IcMaxi
constexpr double IbPixels = 132.0;    // pixels for IbMaxi
constexpr double VbePixels = 200.0;   // pixels for VbeFullScale
constexpr double VbeFullScale = 1.6;  // V
constexpr int32_t LastX = 547;        // last column of the power curve's search

// Lines and branches of the complete test circuit.
constexpr int32_t SourceLine = 0;     // voltage generator's source: RDonne[0] is Vce
constexpr int32_t SeriesLine = 1;     // its series resistance
constexpr int32_t ParallelLine = 2;   // current generator's parallel resistance
constexpr int32_t CurrentLine = 3;    // its current source: RDonne[0] is Ib
constexpr double SeriesResistance = 1.0;
constexpr double ParallelResistance = 1e8;
constexpr int32_t IcBranchNpn = 4;    // the collector resistance
constexpr int32_t IcBranchPnp = 6;

constexpr double TimeStep = 1e40;     // a time step long enough for a steady state
constexpr int64_t IterationsMax = 1000000;

// Characters FuncCompo may write; one more holds the terminator.
constexpr int32_t AnoCapacity = FormatLimit;

inline std::u16string TableText(uint16_t index) { return std::u16string(ChargeTexte(index)); }

template <class T>
inline void Free(T*& a)
{
    SharedArray<T>::Release(a);
}

class Measurement {
public:
    Measurement(TestBenchState& bench, TabDll* PD, PTPa* Parms, MeasureSink& sink, MathLockUse lockUse)
        : bench_(bench), PD_(PD), Parms_(Parms), sink_(sink), lock_(lockUse == MathLockUse::Shared), date_(CurrentDate()),
          typicalAtPins_(bench.settings.VceTyp)
    {
        ano_.assign(static_cast<size_t>(AnoCapacity) + 1, u'\0');
    }
    ~Measurement()
    {
        Free(Ai);
        Free(TX);
        Free(TV);
        Free(TP);
        Free(TP2);
        ReleaseTopology(BlkPar, topo_);
    }
    Measurement(const Measurement&) = delete;
    Measurement& operator=(const Measurement&) = delete;

    MeasureSummary Execute()
    {
        Run();
        if (!s1.empty())
            sink_.EnvoiTexte(s1);
        return summary_;
    }

private:
    void Run();
    bool Prepare();
    // Newton until convergence; false when the measurement ends. With a
    // damping below 1, each iteration that has not converged moves the branch
    // voltages only that share of the way Newton took them.
    bool SolvePoint(int32_t* iterations, double damping = 1.0);
    // A point that did not converge from the last solved one, solved again
    // from it with damped iterations, then in damped source steps; false when
    // none of them gets there.
    bool SolveAgain(double& V, int32_t* iterations);
    // A point beyond a turning point of the transistor's own curve, reached
    // by following that curve in its current from the last solved point
    // (CurrentContinuation.cpp); false when it does not get there.
    bool FollowTheCurrent(double& V, int32_t* iterations);
    void KeepSolution(double V);
    // One evaluation pass over every branch; false when the measurement ends.
    bool Pass(uint16_t op, bool first);
    void Trace(int32_t curve, int32_t iterations);
    void FillBlock(int32_t Ni);

    bool Acquire() { return !lock_ || platform::WaitMutex(hMutex); }
    void Release()
    {
        if (lock_)
            platform::ReleaseMutex(hMutex);
    }

    double Value(TI v, int32_t k) const { return SharedArray<double>::InRange(v, k) ? v[k] : 0.0; }
    RComposant* Line(int32_t s) { return SharedArray<RComposant>::InRange(bench_.RTest, s) ? &bench_.RTest[s] : nullptr; }

    TestBenchState& bench_;
    TabDll* PD_;
    PTPa* Parms_;
    MeasureSink& sink_;
    bool lock_;  // the math library's mutex around each call (not when sweeps run at once)
    std::u16string date_;
    CircuitTopology topo_;
    MeasureSummary summary_;
    std::u16string ano_;
    TypicalAtPins typicalAtPins_;
    bool notConverged_ = false;        // the last SolvePoint ended without convergence
    double solvedV_ = 0.0;             // the source voltage of the last solved point of the curve
    std::vector<double> solvedTV_;     // its branch voltages
    std::vector<double> dampedFrom_;   // the branch voltages a damped iteration starts from

public:
    TBlockPar BlkPar{};
    std::u16string s1;
    int32_t i5 = 0, i4 = 0, i2 = 0, i3 = 0;
    int32_t j1 = 0, j2 = 0, j3 = 0, j4 = 0, j5 = 0;
    bool Err = false;
    double iq = 0.0;
    double SaveVce = 0.0;
    uint16_t TypOp = 5;
    platform::MutexHandle hMutex = nullptr;
    int16_t Ok = 0;
    TI Ai = nullptr, TX = nullptr, TV = nullptr, TP = nullptr, TP2 = nullptr;

private:
    NewtonFn* newton_ = nullptr;
    NewtonKeptFn* newtonKept_ = nullptr;  // optional: the same with the structure's stamp
    uint64_t structure_ = 0;              // the stamp; the topology is built once, in Prepare
    FuncCompoFn* funcCompo_ = nullptr;
};

// Entry k of the host's parameter block; not a number when it has none.
double Parameter(PTPa* Parms, int32_t k);

}  // namespace qimtra::measurement
