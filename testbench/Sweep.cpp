#include "testbench/Sweep.h"

#include "testbench/Measurement.h"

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
#include "model/LineSlots.h"
#include "model/SimulationStep.h"
#include "model/TransistorFields.h"

namespace qimtra {

namespace measurement {


// The transistor's own lines answer operation 6 with code 4 and write nothing
// (the model's SimulationStep), whatever the point: the second pass leaves them out.
bool AnswersKeepsNothing(const TCalCompo* entries, int32_t branch)
{
    return SharedArray<TCalCompo>::InRange(entries, branch) && entries[branch] == &CalCompo;
}

// Operation 5 of the transistor's own lines writes their current into Ai, its
// rating messages into Ano and Ta + P x Dpt[RTh] as the owner's temperature.
// The bench reads none of those currents and shows no rating message; with no
// thermal resistance, as every bench's transistor has, and the owner already
// at Ta, the temperature stays as it is. The call then changes nothing the
// bench reads but its code (EndOfPointCode), and the first pass leaves it out.
bool EndOfPointChangesNothing(const TCalCompo* entries, int32_t branch, const RComposant* line, PTAc components,
                              TI temperatures, double Ta)
{
    if (line == nullptr || !AnswersKeepsNothing(entries, branch) ||
        !SharedArray<AComposant>::InRange(components, line->AffiCompo) ||
        !SharedArray<double>::InRange(temperatures, line->AffiCompo))
        return false;
    const double* Dpt = components[line->AffiCompo].RPtr;
    return Dpt != nullptr && Dpt[Field::RTh] == 0.0 && temperatures[line->AffiCompo] == Ta;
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
        if (op == 5 && EndOfPointChangesNothing(BlkPar.TAdr, j, Line(s), bench_.ATest, TP2, BlkPar.VTa)) {
            if (first)
                TX[j] = TV[j];
            if (EndOfPointCode(Line(s)->RDonne[JunctionSlot::Kind]) == OkKeepsVoltage)
                TP[j] = TV[j];
            ++j;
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

}  // namespace measurement

using namespace measurement;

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
