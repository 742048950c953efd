// CalCompo on each kind of line, as the solver calls it at every Newton
// iteration, beside the cost of the elementary functions alone. A counting
// allocator shows that no evaluation allocates.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "model/DeviceEquations.h"
#include "contract/SharedArray.h"
#include "contract/PluginExports.h"

namespace {

// Relaxed increments are enough: the counter orders no other data, and Evaluate only subtracts two
// readings of it.
std::atomic<uint64_t> allocations{0};

}  // namespace

// Replaces the global operator new for the whole program. The array form forwards here, so one
// array allocation is counted once, not twice.
void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for exhausted memory; asking for one byte
    // gives an empty request a pointer of its own.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    // The nothrow form reports exhaustion by returning null instead of throwing.
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Each replaced operator new takes its memory from malloc, so every delete form must hand it to
// free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr uint32_t kKind = 0x51540001u;
// Must stay a power of two: the loops wrap their index with `k++ & (kVoltages - 1)`, so 63 is
// followed by 0 without a division in the timed code.
constexpr int kVoltages = 64;

// The sample 2N2222A placed once, its eight lines entered by InitParCompo,
// one branch per line.
struct Transistor {
    PTAc A = SharedArray<AComposant>::Create(1);
    PTRc R = SharedArray<RComposant>::Create(8);
    TI Ai = SharedArray<double>::Create(8), Vi = SharedArray<double>::Create(8);
    TI Vm = SharedArray<double>::Create(8), Par = SharedArray<double>::Create(8);
    TI Par2 = SharedArray<double>::Create(1);
    TA TY = SharedArray<TI>::Create(8);
    // The list gives 46 of the 67 values; the other 21 are zero.
    double dpt[67] = {1,     0.002,   1e+23, 1e-06,   8e-07,   0.0002, 1.41e-05, 5e-07, 2e+25, 5e+21, 5e-09,
                      1e-06, 1e-12,   5e-13, 2.2e-11, 7.3e-12, 8.4e-06, 1e-05,   0.3,   0.2,   10,    100,
                      6,     0,       0,     2,       100,     30,     0.4,      3.7e-08, 1,   0,     75,
                      0,     6,       0,     4.7e+21, 1.12,    2,      1.4e-14,  1e-14, 0.3,   0.1,   150,
                      5,     1e-14};
    bool ready = false;

    // Fills the component's type, fields and parameters before InitParCompo is called on them.
    // `ready` keeps its result, which Evaluate tests before timing.
    Transistor()
    {
        for (int k = 0; k < 8; ++k)
            TY[k] = SharedArray<double>::Create(2);
        A[0].RComposant = kKind;
        A[0].RTypCompo[0] = u'T', A[0].RTypCompo[1] = u'r', A[0].RTypCompo[2] = u'a';
        for (int v = 1; v <= 5; ++v)
            A[0].ADonne[v][0] = u'0';
        // A[0] points into this object, so a Transistor must not be copied or moved: the copy's
        // record would still refer to the first one's `dpt`.
        A[0].RPtr = dpt;
        A[0].RLgPtr = TailleDpt;
        Par2[0] = 27;
        uint16_t numR = 0, rang = 0;
        ready = InitParCompo(nullptr, 0, &numR, &A, &R, nullptr, &rang, nullptr, 9, nullptr);
        // Branch number equals line number, which lets Call pass `line` for both and lets a
        // benchmark name a swept junction by its line.
        for (int k = 0; k < 8; ++k)
            R[k].Indice = static_cast<int16_t>(k);
        Vm[1] = 5.65, Vm[3] = -5, Vm[4] = 0.65, Vm[5] = -5, Vm[6] = 0.65;
    }
    // Returns true on failure, so Evaluate can gather the results with `|=`.
    bool Call(uint16_t op, int32_t line, double* iq, int16_t* ok)
    {
        return CalCompo(op, &A, &R, 9, nullptr, line, &Ai, &Vi, iq, &Vm, line, &Par, &Par2, 0, 27, 1e-6, false,
                        nullptr, 0, &TY, ok, nullptr, 0);
    }
};

// Runs CalCompo on `line` with its branch voltage cycling through `volts`
// (or the junction voltages `be`/`bc` for the core) and reports allocations.
void Evaluate(benchmark::State& state, uint16_t op, int32_t line, double from, double to, int32_t sweptBranch)
{
    Transistor t;
    if (!t.ready) {
        state.SkipWithError("InitParCompo failed");
        return;
    }
    double volts[kVoltages];
    // Both ends are included: k = 0 gives `from` and k = 63 gives `to`. From 0.55 to 0.75 V the
    // step is 0.2 / 63, about 3.2 mV. Computing the table here keeps this arithmetic out of the
    // timing.
    for (int k = 0; k < kVoltages; ++k)
        volts[k] = from + (to - from) * k / (kVoltages - 1);
    double iq = 0;
    int16_t ok = 0;
    unsigned k = 0;
    bool failed = false;
    // Read after the Transistor is built, so that its own arrays are not counted.
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        // Only this entry of Vm changes; the others keep the constructor's operating point.
        t.Vm[sweptBranch] = volts[k++ & (kVoltages - 1)];
        failed |= t.Call(op, line, &iq, &ok);
        benchmark::DoNotOptimize(iq);
    }
    // Taken before `state.counters` is touched, because inserting into that map allocates. The
    // figure is the total over all iterations, so a single allocation anywhere fails the run.
    const uint64_t made = allocations.load() - before;
    state.counters["allocations"] = static_cast<double>(made);
    if (failed)
        state.SkipWithError("CalCompo reported a failure");
    else if (made != 0)
        state.SkipWithError("an evaluation allocated");
}

void BM_CalCompo_JunctionForward(benchmark::State& s) { Evaluate(s, 2, 4, 0.55, 0.75, 4); }
void BM_CalCompo_JunctionAvalanche(benchmark::State& s) { Evaluate(s, 2, 3, -40, -10, 3); }
void BM_CalCompo_Core(benchmark::State& s) { Evaluate(s, 2, 1, 0.55, 0.75, 4); }
void BM_CalCompo_CoreSaturated(benchmark::State& s)
{
    Evaluate(s, 2, 1, 0.55, 0.7, 3);  // both junctions forward
}
void BM_CalCompo_Capacitance(benchmark::State& s) { Evaluate(s, 2, 5, -8, -1, 5); }
void BM_CalCompo_CapacitanceForward(benchmark::State& s) { Evaluate(s, 2, 6, 0.55, 0.75, 6); }
// Same line and sweep as BM_CalCompo_Core with another `op`, so the two times can be compared
// directly.
void BM_CalCompo_CoreEndOfPoint(benchmark::State& s) { Evaluate(s, 5, 1, 0.55, 0.75, 4); }
void BM_CalCompo_NeutralZero(benchmark::State& s) { Evaluate(s, 3, 1, 0.55, 0.75, 4); }

BENCHMARK(BM_CalCompo_JunctionForward);
BENCHMARK(BM_CalCompo_JunctionAvalanche);
BENCHMARK(BM_CalCompo_Core);
BENCHMARK(BM_CalCompo_CoreSaturated);
BENCHMARK(BM_CalCompo_Capacitance);
BENCHMARK(BM_CalCompo_CapacitanceForward);
BENCHMARK(BM_CalCompo_CoreEndOfPoint);
BENCHMARK(BM_CalCompo_NeutralZero);

// The same one after another, as within one Newton evaluation: each call's
// voltage waits for the call before (0 times its current is added), so the
// calls cannot overlap and the time per call is its latency, to compare with
// the floor of its kind below.
void EvaluateSerial(benchmark::State& state, uint16_t op, int32_t line, double from, double to, int32_t sweptBranch)
{
    Transistor t;
    if (!t.ready) {
        state.SkipWithError("InitParCompo failed");
        return;
    }
    double volts[kVoltages];
    for (int k = 0; k < kVoltages; ++k)
        volts[k] = from + (to - from) * k / (kVoltages - 1);
    double iq = 0;
    int16_t ok = 0;
    unsigned k = 0;
    bool failed = false;
    for (auto _ : state) {
        t.Vm[sweptBranch] = volts[k++ & (kVoltages - 1)] + 0.0 * iq;
        failed |= t.Call(op, line, &iq, &ok);
    }
    benchmark::DoNotOptimize(iq);
    if (failed)
        state.SkipWithError("CalCompo reported a failure");
}

// The serial floor of each kind of line: its own arithmetic and the
// elementary functions it must call one after another (exp, sqrt, pow), on
// the line's own values with every constant factor taken beforehand, and
// nothing else: no call, no check, no lookup. The voltage waits for the result
// before, as in EvaluateSerial.
template <class F>
void Floor(benchmark::State& state, double from, double to, F line)
{
    double volts[kVoltages];
    for (int k = 0; k < kVoltages; ++k)
        volts[k] = from + (to - from) * k / (kVoltages - 1);
    double I = 0;
    unsigned k = 0;
    for (auto _ : state)
        I = line(volts[k++ & (kVoltages - 1)] + 0.0 * I);
    benchmark::DoNotOptimize(I);
}

constexpr double kUt = 0.0258738;  // V at 27 degC

// A junction line: the diode and the leakage exponentials of V / Ut.
auto JunctionFloor(const double* R)
{
    const double perN = 1.0 / R[qimtra::JunctionSlot::N], perNl = 1.0 / R[qimtra::JunctionSlot::NLeak];
    const double diode = R[qimtra::JunctionSlot::IS] / R[qimtra::JunctionSlot::Gain];
    const double leak = R[qimtra::JunctionSlot::ISLeak];
    return [=](double V) {
        const double x = V / kUt;
        return diode * (std::exp(x * perN) - 1.0) + leak * std::exp(x * perNl);
    };
}

void BM_Floor_JunctionForward(benchmark::State& s)
{
    Transistor t;
    Floor(s, 0.55, 0.75, JunctionFloor(t.R[4].RDonne));
}
void BM_Floor_JunctionAvalanche(benchmark::State& s)
{
    Transistor t;
    const double* R = t.R[3].RDonne;
    const auto junction = JunctionFloor(R);
    const double perBV = 1.0 / R[qimtra::JunctionSlot::BV], nbv = R[qimtra::JunctionSlot::NBV];
    const double perN = 1.0 / R[qimtra::JunctionSlot::N], IS = R[qimtra::JunctionSlot::IS];
    const double gain = R[qimtra::JunctionSlot::Gain], xbe = 0.65 / kUt;
    Floor(s, -40, -10, [=](double V) {
        const double M = 1.0 / (1.0 - std::pow(std::fabs(V * perBV), nbv));
        return junction(V) - (M - 1.0) * (IS * (std::exp(xbe * perN) - 1.0) + IS * (gain + 1.0) / gain);
    });
}
void BM_Floor_Core(benchmark::State& s)
{
    Transistor t;
    const qimtra::CoreData d = qimtra::CoreDataOf(t.dpt);
    const double perVA = 1.0 / d.VEarlyBc_V, perVB = 1.0 / d.VEarlyBe_V, perN = 1.0 / (d.n * kUt);
    const double kF = d.IS_A / d.IKneeBe_A, kR = d.IS_A / d.IKneeBc_A, Vbc = -5.0;
    Floor(s, 0.55, 0.75, [=](double Vbe) {
        const double q1 = (Vbc * perVA + Vbe * perVB + 1.0) * 0.5;
        const double eF = std::exp(Vbe * perN), eR = std::exp(Vbc * perN);
        const double qb = q1 + std::sqrt(q1 * q1 + eF * kF + eR * kR);
        return d.IS_A / qb * (eF - eR);
    });
}
// A capacitance line: the diffusion capacitance's exponential and, in reverse
// bias, the depletion capacitance's power.
auto CapacitanceFloor(const double* R, bool reverse)
{
    const double perN = 1.0 / (R[qimtra::CapacitanceSlot::N] * kUt);
    const double diffusion = 0.8e-19 * R[qimtra::CapacitanceSlot::ChargeFactor] / kUt;
    const double Cx = R[qimtra::CapacitanceSlot::Cx], Cj0 = R[qimtra::CapacitanceSlot::Cj0];
    const double m = R[qimtra::CapacitanceSlot::M], perVbi = 1.0 / 0.75, perT = 1.0 / 1e-6, Vprec = 0.0;
    return [=](double V) {
        const double C = diffusion * std::exp(V * perN) + Cx;
        double I = 0.0;
        if (reverse)
            I = Cj0 / std::pow(1.0 - V * perVbi, m) * (V - Vprec) * perT;
        return C * (V - Vprec) * perT + I;
    };
}
void BM_Floor_Capacitance(benchmark::State& s)
{
    Transistor t;
    Floor(s, -8, -1, CapacitanceFloor(t.R[5].RDonne, true));
}
void BM_Floor_CapacitanceForward(benchmark::State& s)
{
    Transistor t;
    Floor(s, 0.55, 0.75, CapacitanceFloor(t.R[6].RDonne, false));
}

void BM_Serial_CalCompo_JunctionForward(benchmark::State& s) { EvaluateSerial(s, 2, 4, 0.55, 0.75, 4); }
void BM_Serial_CalCompo_JunctionAvalanche(benchmark::State& s) { EvaluateSerial(s, 2, 3, -40, -10, 3); }
void BM_Serial_CalCompo_Core(benchmark::State& s) { EvaluateSerial(s, 2, 1, 0.55, 0.75, 4); }
void BM_Serial_CalCompo_Capacitance(benchmark::State& s) { EvaluateSerial(s, 2, 5, -8, -1, 5); }
void BM_Serial_CalCompo_CapacitanceForward(benchmark::State& s) { EvaluateSerial(s, 2, 6, 0.55, 0.75, 6); }

BENCHMARK(BM_Serial_CalCompo_JunctionForward);
BENCHMARK(BM_Floor_JunctionForward);
BENCHMARK(BM_Serial_CalCompo_JunctionAvalanche);
BENCHMARK(BM_Floor_JunctionAvalanche);
BENCHMARK(BM_Serial_CalCompo_Core);
BENCHMARK(BM_Floor_Core);
BENCHMARK(BM_Serial_CalCompo_Capacitance);
BENCHMARK(BM_Floor_Capacitance);
BENCHMARK(BM_Serial_CalCompo_CapacitanceForward);
BENCHMARK(BM_Floor_CapacitanceForward);

// The device equations alone, on inputs already resolved and checked: what
// CalCompo adds on top is the range checking of the caller's arrays.
void Equations(benchmark::State& state, int32_t line, double from, double to, bool core)
{
    Transistor t;
    double volts[kVoltages];
    for (int k = 0; k < kVoltages; ++k)
        volts[k] = from + (to - from) * k / (kVoltages - 1);
    qimtra::LineInputs in{};
    in.RDonne = t.R[line].RDonne;
    in.hints = t.TY[line];
    in.TempC_degC = 27;
    in.T_s = 1e-6;
    in.Dpt = t.dpt;
    // The junction voltages match Vm[4] and Vm[3] of the Transistor, so both sets of benchmarks
    // work at the same point.
    in.be = {4, 0.65, t.TY[4]};
    in.bc = {3, -5, t.TY[3]};
    const qimtra::LineName name{u"bench", &t.A[0], line, line, 0};
    double iq = 0;
    unsigned k = 0;
    bool failed = false;
    for (auto _ : state) {
        // With `core` the swept voltage goes to the base-emitter junction and the line's own V_V
        // is left alone; otherwise it is the line's own voltage and `in.be` stays at 0.65 V.
        const double v = volts[k++ & (kVoltages - 1)];
        (core ? in.be.V_V : in.V_V) = v;
        failed |= qimtra::CalEquaTr(in, iq, name);
        benchmark::DoNotOptimize(iq);
    }
    if (failed)
        state.SkipWithError("CalEquaTr reported a failure");
}

// Uses the range of BM_CalCompo_JunctionForward, so the difference between the two is what
// CalCompo adds.
void BM_CalEquaTr_JunctionForward(benchmark::State& s) { Equations(s, 4, 0.55, 0.75, false); }
void BM_CalEquaTr_Core(benchmark::State& s) { Equations(s, 1, 0.55, 0.75, true); }
BENCHMARK(BM_CalEquaTr_JunctionForward);
BENCHMARK(BM_CalEquaTr_Core);

// The elementary functions alone, on arguments like those of the junctions.
template <class F>
void Elementary(benchmark::State& state, F f)
{
    double args[kVoltages];
    // Divides by 64, not 63, so the arguments run from 20 to about 29.84 and stop short of 30.
    for (int k = 0; k < kVoltages; ++k)
        args[k] = 20.0 + 10.0 * k / kVoltages;
    unsigned k = 0;
    for (auto _ : state) {
        double x = args[k++ & (kVoltages - 1)];
        // Makes the compiler treat x as unknown, so that f(x) cannot be computed ahead; the next
        // call keeps the result from being dropped.
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(f(x));
    }
}

void BM_Exp(benchmark::State& s) { Elementary(s, [](double x) { return std::exp(x); }); }
void BM_Sqrt(benchmark::State& s) { Elementary(s, [](double x) { return std::sqrt(x); }); }
void BM_Pow(benchmark::State& s) { Elementary(s, [](double x) { return std::pow(x, 0.4); }); }
void BM_Log(benchmark::State& s) { Elementary(s, [](double x) { return std::log(x); }); }
// A junction's two exponentials; the core's two exponentials and root.
void BM_TwoExp(benchmark::State& s) { Elementary(s, [](double x) { return std::exp(x) + std::exp(x * 0.5); }); }
void BM_TwoExpSqrt(benchmark::State& s)
{
    Elementary(s, [](double x) { return std::sqrt(std::exp(x) + std::exp(-x)); });
}
// A reverse-biased capacitance line's exp (diffusion part) and pow (depletion
// part); a forward-biased one has the exp alone.
void BM_ExpPow(benchmark::State& s)
{
    Elementary(s, [](double x) { return std::exp(-x) + std::pow(1.0 + x * 0.1, 0.4); });
}
// The same, each call depending on the one before, as in one evaluation.
void BM_ExpChain(benchmark::State& s)
{
    double x = 20.0;
    for (auto _ : s) {
        // exp(20) * 1e-300 is about 5e-292, far too small to change 20, so x stays exactly 20
        // while each exp must still wait for the one before. This measures latency, where BM_Exp
        // lets calls overlap.
        x = 20.0 + std::exp(x) * 1e-300;
        benchmark::DoNotOptimize(x);
    }
}
void BM_DivideChain(benchmark::State& s)
{
    double x = 20.0;
    for (auto _ : s) {
        // x alternates between 1 and 20, so the chain neither grows nor dies out.
        x = 20.0 / x;
        benchmark::DoNotOptimize(x);
    }
}

BENCHMARK(BM_Exp);
BENCHMARK(BM_Sqrt);
BENCHMARK(BM_Pow);
BENCHMARK(BM_Log);
BENCHMARK(BM_TwoExp);
BENCHMARK(BM_TwoExpSqrt);
BENCHMARK(BM_ExpPow);
BENCHMARK(BM_ExpChain);
BENCHMARK(BM_DivideChain);

}  // namespace
