#include "testbench/Sweep.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "contract/PluginExports.h"
#include "contract/SharedArray.h"
#include "plugin/MathLibrary.h"
#include "plugin/Messages.h"
#include "platform/LocaleFormat.h"
#include "platform/Mutex.h"
#include "testbench/Topology.h"
#include "model/TransistorFields.h"

namespace qimtra {

namespace {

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

std::u16string TableText(uint16_t index) { return std::u16string(ChargeTexte(index)); }

template <class T>
void Free(T*& a)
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

// The transistor's own lines answer operation 6 with code 4 and write nothing
// (the model's SimulationStep), whatever the point: the second pass leaves them out.
bool AnswersKeepsNothing(const TCalCompo* entries, int32_t branch)
{
    return SharedArray<TCalCompo>::InRange(entries, branch) && entries[branch] == &CalCompo;
}

double Parameter(PTPa* Parms, int32_t k)
{
    if (Parms == nullptr || !SharedArray<double>::InRange(*Parms, k))
        return std::numeric_limits<double>::quiet_NaN();
    return (*Parms)[k];
}

void Measurement::FillBlock(int32_t Ni)
{
    BlkPar.Ni = Ni;
    BlkPar.j = topo_.b - 1;
    BlkPar.l = topo_.N;
    BlkPar.JNbrComposant = bench_.LigneTest;
    BlkPar.iB = 0;
    BlkPar.T = TimeStep;
    BlkPar.Auto = false;
    BlkPar.VPci = Parameter(Parms_, 5);
    BlkPar.Dxt = 0.0;
    BlkPar.VTa = bench_.settings.Tempe;
    BlkPar.NumLg = CurrentLanguage();
    BlkPar.Pa = &bench_.ATest;
    BlkPar.PR = &bench_.RTest;
    BlkPar.PD = PD_;
    BlkPar.Parms = Parms_;
    BlkPar.Vm = TV;
    BlkPar.Par = TP;
    BlkPar.Par2 = TP2;
}

bool Measurement::Prepare()
{
    // Generator values: a stiff voltage source, a nearly ideal current source
    // at 0 (or at the first current of a slice of the curves).
    if (RComposant* l = Line(SeriesLine))
        l->RDonne[0] = SeriesResistance;
    if (RComposant* l = Line(ParallelLine))
        l->RDonne[0] = ParallelResistance;
    if (RComposant* l = Line(CurrentLine))
        l->RDonne[0] = bench_.IbFirst;

    const TopologyOutcome topology =
        BuildTopology(bench_.RTest, bench_.LigneTest, PD_ != nullptr ? *PD_ : nullptr, BlkPar, topo_, date_);
    structure_ = 0;  // a structure the solver has not checked yet
    if (!topology.ok) {
        if (topology.error)
            sink_.SendNumberedError(*topology.error);
        s1 = topology.s1;
        return false;
    }
    const int32_t b = topo_.b;
    try {
        TV = SharedArray<double>::Create(b);
        TX = SharedArray<double>::Create(b);
        Ai = SharedArray<double>::Create(b);
    } catch (const std::exception&) {
        s1 = date_ + u" ! Error SetLength TV or Ti";
        return false;
    }
    BlkPar.Vm = TV;
    try {
        TP2 = SharedArray<double>::Create(int64_t{bench_.NbCompoTest} + 1);
    } catch (const std::exception&) {
        s1 = date_ + u" ! Error SetLength TP2";
        return false;
    }
    std::fill_n(TP2, int64_t{bench_.NbCompoTest} + 1, bench_.settings.Tempe);
    try {
        TP = SharedArray<double>::Create(b);
    } catch (const std::exception&) {
        s1 = date_ + u" ! Error SetLength TP";
        return false;
    }
    BlkPar.Par = TP;
    BlkPar.Par2 = TP2;

    auto* mathLock = MathEntry<MathLockFn>("MathLock");
    if (mathLock == nullptr) {
        sink_.SendNumberedError(Erreur::MeasureMathLock);
        return false;
    }
    hMutex = mathLock();
    return true;
}

bool Measurement::SolvePoint(int32_t* iterations, double damping)
{
    const double limit = std::ceil(Parameter(Parms_, 3));
    const int64_t imax = std::isfinite(limit) ? std::clamp<int64_t>(static_cast<int64_t>(std::max(limit, 0.0)), 0,
                                                                     IterationsMax)
                                              : 0;
    // No iteration at all is no convergence.
    BlkPar.Err = true;
    *iterations = 0;
    if (damping != 1.0)
        dampedFrom_.assign(TV, TV + topo_.b);
    for (int64_t i = 1; i <= imax; ++i) {
        BlkPar.Err = false;
        FillBlock(static_cast<int32_t>(i));
        if (Acquire()) {
            // Looked up at the first call of the measurement and kept: a loaded
            // library's entries do not change, and a missing one ends it here.
            if (newton_ == nullptr) {
                newton_ = MathEntry<NewtonFn>("Newton");
                newtonKept_ = MathEntry<NewtonKeptFn>("NewtonKept");
            }
            NewtonFn* newton = newton_;
            if (newton == nullptr) {
                Release();
                sink_.SendNumberedError(Erreur::MeasureNewton);
                return false;
            }
            // The topology stays as Prepare built it for the whole measurement:
            // a library that takes the structure's stamp checks it once.
            if (newtonKept_ != nullptr ? newtonKept_(&BlkPar, &structure_) : newton(&BlkPar))
                BlkPar.Err = true;
            Release();
            ++*iterations;
            ++summary_.newtonCalls;
            if (!BlkPar.Err)
                break;
            if (damping != 1.0)
                for (int32_t k = 0; k < topo_.b; ++k) {
                    TV[k] = dampedFrom_[k] + damping * (TV[k] - dampedFrom_[k]);
                    dampedFrom_[k] = TV[k];
                }
        } else {
            // Without the mutex nothing was computed: the iteration did not converge.
            BlkPar.Err = true;
        }
        if (sink_.TerminationRequested())
            return false;
    }
    if (BlkPar.Err) {
        s1 = u"! Error Point";
        notConverged_ = true;
        return false;
    }
    return true;
}

// Near a breakdown knee the current rises so steeply with the voltage that
// Newton, started from the last point, can stop at the knee or swing between
// two states and never settle. Tried again, each within the iteration limit:
// from the last solution scaled to the new source voltage; on from where the
// failed try ended with damped iterations (half of each step); then from the
// last solution with the source moved in 2, 4, ... 64 equal damped steps, each
// started from the one before.
bool Measurement::SolveAgain(double& V, int32_t* iterations)
{
    constexpr double kDamping = 0.5;
    constexpr int kMostSteps = 64;
    const double target = V;
    // First the last solution scaled to the new source voltage: past a knee it
    // starts on the far side, which Newton cannot reach from the near one.
    if (solvedV_ != 0.0) {
        for (int32_t k = 0; k < topo_.b; ++k)
            TV[k] = solvedTV_[k] * (target / solvedV_);
        int32_t scaledIterations = 0;
        notConverged_ = false;
        const bool solved = SolvePoint(&scaledIterations);
        *iterations += scaledIterations;
        if (solved) {
            s1.clear();
            return true;
        }
        if (!notConverged_)
            return false;
    }
    // Then on from where the failed try ended, damped harder each time: a swing
    // between two states settles between them.
    {
        int32_t dampedIterations = 0;
        notConverged_ = false;
        const bool solved = SolvePoint(&dampedIterations, kDamping);
        *iterations += dampedIterations;
        if (solved) {
            s1.clear();
            return true;
        }
        if (!notConverged_)
            return false;
    }
    // (The first point of a curve has no point before it to step from.)
    for (int steps = 2; steps <= kMostSteps && target != solvedV_; steps *= 2) {
        std::copy(solvedTV_.begin(), solvedTV_.end(), TV);
        bool solved = true;
        for (int k = 1; k <= steps && solved; ++k) {
            V = k == steps ? target : solvedV_ + (target - solvedV_) * k / steps;
            int32_t stepIterations = 0;
            notConverged_ = false;
            solved = SolvePoint(&stepIterations, kDamping);
            *iterations += stepIterations;
            if (!solved && !notConverged_) {
                V = target;
                return false;  // the measurement ends for another reason
            }
        }
        if (solved) {
            s1.clear();
            return true;
        }
    }
    V = target;
    return false;
}

void Measurement::KeepSolution(double V)
{
    solvedV_ = V;
    solvedTV_.assign(TV, TV + topo_.b);
}

bool Measurement::Pass(uint16_t op, bool first)
{
    if (funcCompo_ == nullptr)
        funcCompo_ = MathEntry<FuncCompoFn>("FuncCompo");
    FuncCompoFn* funcCompo = funcCompo_;
    if (funcCompo == nullptr) {
        sink_.SendNumberedError(Erreur::MeasureFuncCompo);
        return false;
    }
    const int32_t lines = std::min<int32_t>(int32_t{bench_.LigneTest} + 1,
                                            static_cast<int32_t>(SharedArray<TGest>::Count(BlkPar.Gest)));
    // One wait for the whole pass: the lines of one point are served together.
    // FuncCompo reads the block and writes only through the arrays it names,
    // so the pass hands it the block itself.
    if (!Acquire()) {
        s1 = date_ + TableText(68);  // a failed wait computes nothing
        return false;
    }
    struct Released {
        Measurement& m;
        ~Released() { m.Release(); }
    } released{*this};
    for (int32_t s = 0, j = 0; s < lines; ++s) {
        if (BlkPar.Gest[s].ZeroPot)
            continue;
        if (op == 6 && AnswersKeepsNothing(BlkPar.TAdr, j)) {
            ++j;  // its second call would change nothing
            continue;
        }
        TypOp = op;
        ano_[0] = u'\0';
        Err = funcCompo(&BlkPar, TypOp, s, &Ai, &iq, j, true, ano_.data(), AnoCapacity, &Ok);
        if (Err) {
            s1 = date_ + TableText(68);
            return false;
        }
        if (first)
            TX[j] = TV[j];
        switch (Ok) {
        case 1:
            Ai[j] = TV[j];
            TX[j] = iq;
            break;
        case 2: TP[j] = Ai[j]; break;
        case 3: TP[j] = TV[j]; break;
        case 4: break;
        default: s1 = date_ + TableText(69); return false;
        }
        ++j;
    }
    return true;
}

void Measurement::Trace(int32_t curve, int32_t iterations)
{
    const int32_t c = bench_.TypeTr == 1 ? IcBranchNpn : IcBranchPnp;
    const double vce = Value(TX, 0);
    const double vbe = std::fabs(Value(TX, 2));
    const double ic = std::fabs(Value(Ai, c));
    const double ib = std::fabs(Value(Ai, 2) + Value(Ai, 3));

    PointTrace p;
    p.curve = curve;
    p.iterations = iterations;
    i5 = RoundPixel(vce * VcePixels / bench_.settings.VceMaxi) + OriginX;
    i2 = std::clamp(RoundPixel(vbe * VbePixels / VbeFullScale), 0, static_cast<int32_t>(VbePixels));
    i3 = std::max(0, OriginY - RoundPixel(ic * IcPixels / bench_.settings.IcMaxi));
    i4 = std::max(0, OriginX - RoundPixel(ib * IbPixels / bench_.settings.IbMaxi));
    if (vce == 0.0) {
        j3 = i3;
        j5 = i5;
    }
    if (vce == bench_.settings.VceTyp) {
        p.typical = true;
        p.segments[p.segmentCount++] = {Image::BasTra, AquaPen, j4, j2, i4, i2};
        p.segments[p.segmentCount++] = {Image::HautTra, BluePen, j4, j1, i4, i3};
        j2 = i2;
        j1 = i3;
        j4 = i4;
    }
    p.segments[p.segmentCount++] = {Image::HautTra, RedPen, j5, j3, i5 + 1, i3};
    j5 = i5;
    j3 = i3;

    p.i5 = i5, p.i4 = i4, p.i2 = i2, p.i3 = i3;
    p.j1 = j1, p.j2 = j2, p.j3 = j3, p.j4 = j4, p.j5 = j5;
    const RComposant* currentSource = Line(CurrentLine);
    p.ibSet = currentSource != nullptr ? currentSource->RDonne[0] : 0.0;
    p.ib = ib;
    p.vce = vce;
    p.ic = ic;
    p.vbe = vbe;
    p.pins = AtThePins(bench_.TypeTr == 1, {Value(TX, SourceLine), Value(TX, SeriesLine), Value(TX, ParallelLine),
                                            Value(Ai, ParallelLine), Value(Ai, CurrentLine), Value(Ai, c)});
    p.atVceTyp = typicalAtPins_.Next(curve, p.pins);
    sink_.TracePoint(p);
    ++summary_.points;
}

void Measurement::Run()
{
    s1 = date_ + u" " + TableText(58);
    sink_.EnvoiTexte(s1);
    s1.clear();
    SaveVce = 0.0;
    j2 = 0;
    j1 = OriginY;
    j4 = OriginX;
    if (!Prepare())
        return;
    RComposant* source = Line(SourceLine);
    RComposant* currentSource = Line(CurrentLine);
    if (source == nullptr || currentSource == nullptr)
        return;  // the topology has already refused such a circuit
    double& V = source->RDonne[0];
    double& Ib = currentSource->RDonne[0];
    const double d = bench_.settings.VceMaxi / VcePixels;
    const int64_t b = topo_.b;

    for (int32_t curve = 0;; ++curve) {
        V = 0.0;
        KeepSolution(0.0);  // the curve starts from the state the last one left reset
        bool extra = false;  // the point at VceTyp between two grid points is pending its return
        for (;;) {
            int32_t iterations = 0;
            notConverged_ = false;
            if (!SolvePoint(&iterations) && !(notConverged_ && SolveAgain(V, &iterations))) {
                if (notConverged_) {
                    summary_.unsolvedCurve = curve;
                    summary_.unsolvedIb = Ib;
                    summary_.unsolvedV = V;
                }
                return;
            }
            KeepSolution(V);
            if (!Pass(5, true) || !Pass(6, false))
                return;
            if (sink_.TerminationRequested())
                return;
            Trace(curve, iterations);

            const double previous = V;
            if (bench_.settings.VceTyp > V && V + d > bench_.settings.VceTyp) {
                SaveVce = V;
                extra = true;
                V = bench_.settings.VceTyp;
            } else {
                if (extra)
                    V = SaveVce;
                V = V + d;
                SaveVce = 0.0;
                extra = false;
            }
            // A step that does not move (no range, or no number) ends the curve.
            if (!(V > previous) || !(V <= bench_.settings.VceMaxi))
                break;
        }
        ++summary_.curves;
        const double previousIb = Ib;
        Ib = Ib + bench_.settings.PasIb;
        std::fill_n(TP2, int64_t{bench_.NbCompoTest} + 1, bench_.settings.Tempe);
        std::fill_n(TP, b, 0.0);
        std::fill_n(TV, b, 0.0);
        if (!(Ib > previousIb) || !(Ib <= bench_.settings.IbMaxi))
            break;
    }
    sink_.TraceHyperbole(
        HyperbolePoints(bench_.DptTest != nullptr ? bench_.DptTest[Field::PMax] : 0.0, bench_.settings.IcMaxi,
                        bench_.settings.VceMaxi));
    summary_.completed = true;
}

}  // namespace

void MeasureSink::SendNumberedError(Erreur error) { ReportError(error); }

int32_t RoundPixel(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double limit = 1e9;
    return static_cast<int32_t>(std::nearbyint(std::clamp(value, -limit, limit)));
}

std::vector<HyperbolePoint> HyperbolePoints(double PMax, double IcMaxi, double VceMaxi)
{
    std::vector<HyperbolePoint> points;
    if (PMax == 0.0)
        return points;
    for (int32_t y = OriginY; y >= 0; --y) {
        const double I = (OriginY - y) * IcMaxi / IcPixels;
        for (int32_t x = OriginX; x <= LastX; ++x) {
            const double V = (x - OriginX) * VceMaxi / VcePixels;
            if (V * I >= PMax) {
                points.push_back({x, y});
                break;
            }
        }
    }
    return points;
}

std::u16string CurrentDate() { return platform::FormatDate(std::time(nullptr)); }

std::u16string InformationLine(const std::u16string& s1, std::time_t now)
{
    return std::u16string(InfoPrefix) + s1 + u" " + platform::FormatTime(now);
}

void SendInformation(const std::u16string& s1)
{
    if (!s1.empty())
        EnvoiErreur(InformationLine(s1, std::time(nullptr)));
}

MeasureSummary RunMeasurement(TestBenchState& bench, TabDll* PD, PTPa* Parms, MeasureSink& sink, MathLockUse lockUse)
{
    try {
        Measurement m(bench, PD, Parms, sink, lockUse);
        return m.Execute();
    } catch (const std::bad_alloc&) {
        sink.EnvoiTexte(CurrentDate() + u" ! Error SetLength TV or Ti");
    } catch (const std::exception& e) {
        ReportFault(u"TCalMesure", e.what());
    } catch (...) {
        ReportFault(u"TCalMesure", "unexpected exception");
    }
    return {};
}

}  // namespace qimtra
