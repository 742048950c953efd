// The Newton solver on branch unknowns, and single-branch evaluation.
//
// Unknowns: one per branch, in Vm. Each branch's calculation entry (operation
// 1) gives the branch voltage (iq) and current (Ai) at the present unknowns.
// Equations: the loop equations C^T v = 0 on the branch voltages, then the
// node equations A_red^T i = 0 on the branch currents (ground column dropped).
// README.md describes the method, the limiter and the convergence test.
#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "family/quorvis/Quorvis.h"
#include "contract/SharedArray.h"

namespace quorvis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDefaultPrecision = 1e-6;
// Absolute part of the convergence test, in units of the unknown (V or A).
constexpr double kAbsoluteScale = 1e-6;
// Finite-difference step: relative to the unknown, with a floor.
constexpr double kRelativeStep = 1.5e-8;  // about sqrt(machine epsilon)
constexpr double kStepFloor = 1e-3;
// After equilibration a pivot this small against the largest means singular.
constexpr double kPivotRatio = 1e-14;
// The hint factor the components use: TY[k][1] = 0.8 x emission coefficient.
constexpr double kHintFactor = 0.8;
// Saturation-current guess when a junction's own conductance tells nothing.
constexpr double kDefaultIs = 1e-14;
// A full finite-difference pass refreshes the sparsity pattern this often, and
// at every iteration once a point has needed this many.
constexpr uint64_t kFullPassEvery = 64;
constexpr int32_t kStrugglingIteration = 8;
// A chord step (old factorisation) is taken when it is below this fraction of
// the step before it; otherwise the Jacobian is rebuilt.
constexpr double kChordContraction = 0.05;
// A point that ended on a step this much smaller than the one before passes
// its factorisation on to the next point (which is then tried first); a
// factorisation that contracted more slowly would likely fail the test above.
constexpr double kCarryContraction = 0.02;
// Dense LU: beyond this many branches the block is refused.
constexpr int32_t kMaxBranches = 2000;
// Up to this many branches the LU runs in place on the Jacobian (see
// FactoriseInPlace); beyond, Eigen's blocked LU is the faster one.
constexpr int32_t kSmallSystem = 64;
constexpr size_t kCacheSize = 4;
constexpr int32_t kScratchText = 256;

// What identifies a circuit cheaply: its sizes and the addresses of its arrays.
struct Key {
    int32_t b = 0;      // branches
    int32_t nodes = 0;  // N, nodes other than ground
    int32_t lines = 0;  // calculation lines
    const void* r = nullptr;
    const void* a = nullptr;
    const void* c = nullptr;
    const void* entries = nullptr;
    bool operator==(const Key&) const = default;
};

struct Shape {
    Key key;
    int32_t b = 0;
    int32_t nodes = 0;
    int32_t loops = 0;  // b - N
    int32_t lines = 0;
};

// Checks the block's sizes against its arrays and keys the circuit by sizes
// and addresses. A few loads and compares: it runs on every call.
bool Describe(const TBlockPar* block, Shape* shape)
{
    if (block == nullptr || block->PR == nullptr || block->A == nullptr || block->C == nullptr)
        return false;
    const int64_t b = int64_t{block->j} + 1;
    const int64_t n = block->l;
    const int64_t lines = int64_t{block->JNbrComposant} + 1;
    if (b <= 0 || b > kMaxBranches || n < 0 || n > b)
        return false;
    const PTRc r = *block->PR;
    const TA a = *block->A;
    const TA c = *block->C;
    if (SharedArray<RComposant>::Count(r) < lines || SharedArray<TCalCompo>::Count(block->TAdr) < b ||
        SharedArray<TI>::Count(a) != b || SharedArray<TI>::Count(c) != b ||
        SharedArray<double>::Count(block->Vm) < b)
        return false;
    shape->b = static_cast<int32_t>(b);
    shape->nodes = static_cast<int32_t>(n);
    shape->loops = static_cast<int32_t>(b - n);
    shape->lines = static_cast<int32_t>(lines);
    shape->key = {shape->b, shape->nodes, shape->lines, r, a, c, block->TAdr};
    return true;
}

// The matrix rows hold at least the entries the solver reads.
bool RowsFit(const TBlockPar* block, const Shape& s)
{
    const TA a = *block->A;
    const TA c = *block->C;
    for (int32_t k = 0; k < s.b; ++k)
        if (SharedArray<double>::Count(a[k]) < s.nodes + 1 || SharedArray<double>::Count(c[k]) < s.loops)
            return false;
    return true;
}

// A copy of what the workspace was built from (the lines' branch indexes,
// both matrices, the calculation entries), compared when a point starts.
struct Contents {
    std::vector<int16_t> indice;
    std::vector<double> a, c;  // rows of N + 1 and of b - N entries, one after the other
    std::vector<TCalCompo> entries;

    void Take(const TBlockPar* block, const Shape& s)
    {
        const PTRc r = *block->PR;
        indice.resize(static_cast<size_t>(s.lines));
        for (int32_t line = 0; line < s.lines; ++line)
            indice[static_cast<size_t>(line)] = r[line].Indice;
        const size_t an = static_cast<size_t>(s.nodes) + 1, cn = static_cast<size_t>(s.loops);
        a.resize(static_cast<size_t>(s.b) * an);
        c.resize(static_cast<size_t>(s.b) * cn);
        for (int32_t k = 0; k < s.b; ++k) {
            std::copy_n((*block->A)[k], an, a.data() + static_cast<size_t>(k) * an);
            std::copy_n((*block->C)[k], cn, c.data() + static_cast<size_t>(k) * cn);
        }
        entries.assign(block->TAdr, block->TAdr + s.b);
    }

    // Bit for bit (rows already fit).
    bool Same(const TBlockPar* block, const Shape& s) const
    {
        const PTRc r = *block->PR;
        for (int32_t line = 0; line < s.lines; ++line)
            if (indice[static_cast<size_t>(line)] != r[line].Indice)
                return false;
        const size_t an = static_cast<size_t>(s.nodes) + 1, cn = static_cast<size_t>(s.loops);
        for (int32_t k = 0; k < s.b; ++k)
            if (!SameWords((*block->A)[k], a.data() + static_cast<size_t>(k) * an, an) ||
                !SameWords((*block->C)[k], c.data() + static_cast<size_t>(k) * cn, cn))
                return false;
        for (int32_t k = 0; k < s.b; ++k)
            if (block->TAdr[k] != entries[static_cast<size_t>(k)])
                return false;
        return true;
    }

    // A dozen entries a row: a plain loop beats a call to memcmp.
    static bool SameWords(const double* x, const double* y, size_t n)
    {
        uint64_t differ = 0;
        for (size_t e = 0; e < n; ++e) {
            uint64_t u, v;
            std::memcpy(&u, x + e, sizeof u);
            std::memcpy(&v, y + e, sizeof v);
            differ |= u ^ v;
        }
        return differ == 0;
    }
};

struct Counts {
    uint64_t evaluations = 0, jacobians = 0, fullPasses = 0, limited = 0, singular = 0, failures = 0,
             converged = 0, predicted = 0;
};

// The counters of QuorvisCounterBlock in its order.
enum Counter : size_t {
    kIterations, kPoints, kConverged, kEvaluations, kJacobians, kFullPasses, kLimited, kSingular, kFailures,
    kFuncCalls, kPredicted, kCounterCount
};
static_assert(sizeof(QuorvisCounterBlock) == kCounterCount * sizeof(uint64_t));

// Each thread counts in its own block, written by that thread alone (a load
// and a store, no locked instruction on the hot path); a reader adds up the
// live blocks and those of the threads that have ended. A reset moves the
// baseline instead of writing into other threads' blocks.
struct ThreadCounters {
    std::array<std::atomic<uint64_t>, kCounterCount> value{};
    ThreadCounters* previous = nullptr;  // the registry's list of live blocks
    ThreadCounters* next = nullptr;
    ThreadCounters();
    ~ThreadCounters();
    ThreadCounters(const ThreadCounters&) = delete;
    ThreadCounters& operator=(const ThreadCounters&) = delete;
    void Add(Counter c, uint64_t n)
    {
        if (n != 0)
            value[c].store(value[c].load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }
};

// Holds no heap memory (the live blocks are linked through themselves), so
// that nothing looks lost when the library is unloaded.
struct CounterRegistry {
    std::mutex mutex;
    ThreadCounters* live = nullptr;
    std::array<uint64_t, kCounterCount> ended{}, baseline{};

    std::array<uint64_t, kCounterCount> Total() const  // under the mutex
    {
        std::array<uint64_t, kCounterCount> sum = ended;
        for (const ThreadCounters* t = live; t != nullptr; t = t->next)
            for (size_t c = 0; c < kCounterCount; ++c)
                sum[c] += t->value[c].load(std::memory_order_relaxed);
        return sum;
    }
};

// Made in static storage and never destroyed: threads may end after the
// static objects are gone.
CounterRegistry& Registry()
{
    alignas(CounterRegistry) static unsigned char storage[sizeof(CounterRegistry)];
    static CounterRegistry* registry = new (storage) CounterRegistry;
    return *registry;
}

ThreadCounters::ThreadCounters()
{
    CounterRegistry& r = Registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    next = r.live;
    if (next != nullptr)
        next->previous = this;
    r.live = this;
}

ThreadCounters::~ThreadCounters()
{
    CounterRegistry& r = Registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    for (size_t c = 0; c < kCounterCount; ++c)
        r.ended[c] += value[c].load(std::memory_order_relaxed);
    (previous != nullptr ? previous->next : r.live) = next;
    if (next != nullptr)
        next->previous = previous;
}

// The nonzero factors of FactoriseInPlace by column, for the solves: the
// Jacobian of a circuit is mostly zeros, and so are its factors.
struct SparseFactors {
    std::vector<int32_t> lowerStart, upperStart, row;
    std::vector<double> value, inverseDiagonal;  // a product is cheaper than a quotient

    void Take(const double* m, int32_t n)
    {
        const size_t stride = static_cast<size_t>(n);
        lowerStart.assign(stride + 1, 0);
        upperStart.assign(stride + 1, 0);
        inverseDiagonal.resize(stride);
        row.clear();
        value.clear();
        for (int32_t k = 0; k < n; ++k) {
            const double* column = m + static_cast<size_t>(k) * stride;
            lowerStart[static_cast<size_t>(k)] = static_cast<int32_t>(row.size());
            for (int32_t r = k + 1; r < n; ++r)
                if (column[r] != 0.0) {
                    row.push_back(r);
                    value.push_back(column[r]);
                }
            upperStart[static_cast<size_t>(k)] = static_cast<int32_t>(row.size());
            for (int32_t r = 0; r < k; ++r)
                if (column[r] != 0.0) {
                    row.push_back(r);
                    value.push_back(column[r]);
                }
            inverseDiagonal[static_cast<size_t>(k)] = 1.0 / column[k];
        }
        lowerStart[stride] = upperStart[stride] = static_cast<int32_t>(row.size());
    }

    // Solves L U x = P y in place; the zeros the plain loops would subtract
    // change nothing.
    void Solve(int32_t n, const int32_t* pivot, double* y) const
    {
        for (int32_t k = 0; k < n; ++k)
            std::swap(y[k], y[pivot[k]]);
        for (int32_t k = 0; k < n; ++k) {
            const double yk = y[k];
            if (yk != 0.0)
                for (int32_t e = lowerStart[static_cast<size_t>(k)]; e < upperStart[static_cast<size_t>(k)]; ++e)
                    y[row[static_cast<size_t>(e)]] -= value[static_cast<size_t>(e)] * yk;
        }
        for (int32_t k = n - 1; k >= 0; --k) {
            y[k] *= inverseDiagonal[static_cast<size_t>(k)];
            const double yk = y[k];
            if (yk != 0.0)
                for (int32_t e = upperStart[static_cast<size_t>(k)]; e < lowerStart[static_cast<size_t>(k) + 1]; ++e)
                    y[row[static_cast<size_t>(e)]] -= value[static_cast<size_t>(e)] * yk;
        }
    }
};

// Everything the solver keeps for one circuit structure in one thread.
struct Workspace {
    Shape shape;
    Contents contents;                // what the tables below were built from
    std::vector<int32_t> lineOf;      // calculation line of each branch
    std::vector<TCalCompo> entry;     // calculation entry of each branch
    // Equation rows touched by each branch: loop rows from C, node rows from A.
    std::vector<int32_t> kvlStart, kvlRow, kclStart, kclRow;
    std::vector<double> kvlCoef, kclCoef;
    // Sparsity: pattern[m * b + k] when branch k reacts to unknown m (a union
    // of every full pass), and the same as lists per unknown.
    std::vector<uint8_t> pattern;
    std::vector<int32_t> depStart, depList;
    bool patternKnown = false;
    uint64_t jacobiansSinceFull = 0;
    int32_t lastNi = 0;
    // The point under way: the size of the last correction (as StepRatio gives
    // it, or that of the prediction before the first one), how many have been
    // applied, and whether the factorisation was built within this point.
    double lastRatio = HUGE_VAL;
    int32_t corrections = 0;
    bool luValid = false;  // factors the next iteration may try
    bool luFresh = false;  // built within the present point
    bool luCarries = false;  // good enough to try on the next point (see Converged)
    // The caller's values at the start of the point, and the last two solutions
    // (solutions counts how many of them belong to the present run of points).
    std::vector<double> start, last1, last2;
    int32_t solutions = 0;
    bool predicted = false;
    // Arrays handed to the components.
    TI ai = nullptr;
    TI vi = nullptr;
    TA ty = nullptr;
    std::array<char16_t, kScratchText> ano{};
    // Numerics.
    Eigen::VectorXd v, i, g, f, d, rhs, rowScale, colScale;
    Eigen::MatrixXd jac;
    std::vector<int32_t> pivot;              // row swaps of the in-place factors
    SparseFactors sparse;                    // their nonzeros, for the solves
    Eigen::PartialPivLU<Eigen::MatrixXd> lu;  // factors of a large system

    explicit Workspace(const Shape& s) : shape(s) {}
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    ~Workspace()
    {
        if (ty != nullptr)
            for (int64_t k = 0; k < SharedArray<TI>::Count(ty); ++k)
                SharedArray<double>::Release(ty[k]);
        SharedArray<TI>::Release(ty);
        SharedArray<double>::Release(ai);
        SharedArray<double>::Release(vi);
    }
};

// Builds the per-structure tables; false when the lines and branches disagree.
bool Prepare(Workspace& ws, const TBlockPar* block)
{
    const Shape& s = ws.shape;
    const PTRc r = *block->PR;
    const TA a = *block->A;
    const TA c = *block->C;
    ws.lineOf.assign(static_cast<size_t>(s.b), -1);
    for (int32_t line = 0; line < s.lines; ++line) {
        const int32_t k = r[line].Indice;
        if (k < 0)
            continue;
        if (k >= s.b || ws.lineOf[static_cast<size_t>(k)] >= 0)
            return false;  // a branch index beyond b, or one branch on two lines
        ws.lineOf[static_cast<size_t>(k)] = line;
    }
    ws.entry.resize(static_cast<size_t>(s.b));
    for (int32_t k = 0; k < s.b; ++k) {
        if (ws.lineOf[static_cast<size_t>(k)] < 0 || block->TAdr[k] == nullptr)
            return false;
        ws.entry[static_cast<size_t>(k)] = block->TAdr[k];
    }
    ws.kvlStart.assign(1, 0);
    ws.kclStart.assign(1, 0);
    ws.kvlRow.clear();
    ws.kvlCoef.clear();
    ws.kclRow.clear();
    ws.kclCoef.clear();
    for (int32_t k = 0; k < s.b; ++k) {
        for (int32_t loop = 0; loop < s.loops; ++loop) {
            const double x = c[k][loop];
            if (!std::isfinite(x))
                return false;
            if (x != 0.0) {
                ws.kvlRow.push_back(loop);
                ws.kvlCoef.push_back(x);
            }
        }
        ws.kvlStart.push_back(static_cast<int32_t>(ws.kvlRow.size()));
        for (int32_t node = 1; node <= s.nodes; ++node) {
            const double x = a[k][node];
            if (!std::isfinite(x))
                return false;
            if (x != 0.0) {
                ws.kclRow.push_back(s.loops + node - 1);
                ws.kclCoef.push_back(x);
            }
        }
        ws.kclStart.push_back(static_cast<int32_t>(ws.kclRow.size()));
    }
    const size_t b = static_cast<size_t>(s.b);
    ws.pattern.assign(b * b, 0);
    for (size_t k = 0; k < b; ++k)
        ws.pattern[k * b + k] = 1;
    ws.depStart.assign(b + 1, 0);
    ws.depList.reserve(b * b);
    ws.ai = SharedArray<double>::Create(s.b);
    ws.vi = SharedArray<double>::Create(s.b);
    ws.ty = SharedArray<TI>::Create(s.b);
    for (int32_t k = 0; k < s.b; ++k)
        ws.ty[k] = SharedArray<double>::Create(2);
    ws.v.setZero(s.b);
    ws.i.setZero(s.b);
    ws.g.setZero(s.b);
    ws.f.setZero(s.b);
    ws.d.setZero(s.b);
    ws.rhs.setZero(s.b);
    ws.rowScale.setOnes(s.b);
    ws.colScale.setOnes(s.b);
    ws.jac.setZero(s.b, s.b);
    ws.pivot.assign(static_cast<size_t>(s.b), 0);
    ws.start.assign(static_cast<size_t>(s.b), 0.0);
    ws.last1.assign(static_cast<size_t>(s.b), 0.0);
    ws.last2.assign(static_cast<size_t>(s.b), 0.0);
    if (s.b > kSmallSystem)
        ws.lu = Eigen::PartialPivLU<Eigen::MatrixXd>(s.b);
    ws.contents.Take(block, s);
    return true;
}

struct Cache {
    std::vector<std::unique_ptr<Workspace>> items;  // most recently used first
};

// All the solver keeps per thread; reached once per call.
struct ThreadState {
    Cache cache;
    ThreadCounters counters;
    ~ThreadState();
};

// A plain pointer is read without the guarded initialisation an object with
// a constructor costs at every access; the object itself is made once.
thread_local ThreadState* t_state = nullptr;

ThreadState::~ThreadState() { t_state = nullptr; }

ThreadState& State()
{
    if (t_state == nullptr) {
        thread_local ThreadState state;
        t_state = &state;
    }
    return *t_state;
}

Workspace* Find(Cache& cache, const Key& key)
{
    auto& items = cache.items;
    for (size_t k = 0; k < items.size(); ++k)
        if (items[k]->shape.key == key) {
            if (k > 0)
                std::rotate(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(k),
                            items.begin() + static_cast<std::ptrdiff_t>(k) + 1);
            return items.front().get();
        }
    return nullptr;
}

// The workspace used last, when the block still names its arrays: the usual
// case, a handful of compares. The arrays' sizes are checked as Describe does.
inline Workspace* LastUsed(const Cache& cache, const TBlockPar* block)
{
    if (cache.items.empty() || block == nullptr || block->PR == nullptr || block->A == nullptr ||
        block->C == nullptr)
        return nullptr;
    Workspace* ws = cache.items.front().get();
    const Key& key = ws->shape.key;
    if (int64_t{block->j} + 1 != key.b || block->l != key.nodes || int64_t{block->JNbrComposant} + 1 != key.lines ||
        *block->PR != key.r || *block->A != key.a || *block->C != key.c || block->TAdr != key.entries)
        return nullptr;
    if (SharedArray<RComposant>::Count(*block->PR) < key.lines ||
        SharedArray<TCalCompo>::Count(block->TAdr) < key.b || SharedArray<TI>::Count(*block->A) != key.b ||
        SharedArray<TI>::Count(*block->C) != key.b || SharedArray<double>::Count(block->Vm) < key.b)
        return nullptr;
    return ws;
}

// Any other case: another cached workspace, the contents compared, or a new one.
[[gnu::noinline]] Workspace* Lookup(Cache& cache, const TBlockPar* block, bool verify)
{
    Shape shape;
    if (!Describe(block, &shape))
        return nullptr;
    Workspace* found = Find(cache, shape.key);
    if (found != nullptr && !verify)
        return found;
    if (!RowsFit(block, shape))
        return nullptr;
    if (found != nullptr && found->contents.Same(block, shape))
        return found;
    auto& items = cache.items;
    if (found != nullptr)
        items.erase(items.begin());  // Find moved it to the front
    auto ws = std::make_unique<Workspace>(shape);
    if (!Prepare(*ws, block))
        return nullptr;
    items.insert(items.begin(), std::move(ws));
    if (items.size() > kCacheSize)
        items.pop_back();
    return items.front().get();
}

// The workspace of the block's circuit. With `verify`, the arrays' contents
// are compared too and a changed circuit gets a fresh workspace; without, a
// workspace for the same arrays is taken as it is.
inline Workspace* Acquire(Cache& cache, const TBlockPar* block, bool verify)
{
    if (!verify)
        if (Workspace* ws = LastUsed(cache, block))
            return ws;
    return Lookup(cache, block, verify);
}

// Operation 1 of one branch: its voltage and current at the present unknowns.
bool Evaluate(Workspace& ws, TBlockPar* block, int32_t k, double* v, double* i, Counts& counts)
{
    double iq = kNaN;
    int16_t ok = 0;
    ws.ai[k] = kNaN;  // a component that writes no current is caught below
    ws.ano[0] = u'\0';
    bool failed = true;
    ++counts.evaluations;
    try {
        failed = ws.entry[static_cast<size_t>(k)](
            1, block->Pa, block->PR, block->NumLg, block->PD, ws.lineOf[static_cast<size_t>(k)], &ws.ai, &ws.vi,
            &iq, &block->Vm, k, &block->Par, &block->Par2, block->Dxt, block->VTa, block->T, false,
            ws.ano.data(), kScratchText - 1, &ws.ty, &ok, block->Parms, block->iB);
    } catch (...) {
        failed = true;
    }
    if (failed || !std::isfinite(iq) || !std::isfinite(ws.ai[k]))
        return false;
    *v = iq;
    *i = ws.ai[k];
    return true;
}

// Adds branch k's voltage and current, times `scale`, into the equation vector.
template <class Vector>
void Scatter(const Workspace& ws, int32_t k, double v, double i, Vector&& out)
{
    for (int32_t e = ws.kvlStart[static_cast<size_t>(k)]; e < ws.kvlStart[static_cast<size_t>(k) + 1]; ++e)
        out[ws.kvlRow[static_cast<size_t>(e)]] += ws.kvlCoef[static_cast<size_t>(e)] * v;
    for (int32_t e = ws.kclStart[static_cast<size_t>(k)]; e < ws.kclStart[static_cast<size_t>(k) + 1]; ++e)
        out[ws.kclRow[static_cast<size_t>(e)]] += ws.kclCoef[static_cast<size_t>(e)] * i;
}

void RebuildDependencies(Workspace& ws)
{
    const int32_t b = ws.shape.b;
    ws.depList.clear();
    for (int32_t m = 0; m < b; ++m) {
        ws.depStart[static_cast<size_t>(m)] = static_cast<int32_t>(ws.depList.size());
        for (int32_t k = 0; k < b; ++k)
            if (ws.pattern[static_cast<size_t>(m) * static_cast<size_t>(b) + static_cast<size_t>(k)])
                ws.depList.push_back(k);
    }
    ws.depStart[static_cast<size_t>(b)] = static_cast<int32_t>(ws.depList.size());
    ws.patternKnown = true;
}

// Finite-difference Jacobian; a full pass perturbs every branch for every
// unknown and learns which branches react, the others only re-evaluate those.
bool BuildJacobian(Workspace& ws, TBlockPar* block, bool full, Counts& counts)
{
    const int32_t b = ws.shape.b;
    double* x = block->Vm;
    ws.jac.setZero();
    for (int32_t m = 0; m < b; ++m) {
        const double xm = x[m];
        const volatile double shifted = xm + kRelativeStep * std::max(std::fabs(xm), kStepFloor);
        const double h = shifted - xm;  // the step actually represented
        x[m] = shifted;
        auto column = ws.jac.col(m);
        const int32_t first = full ? 0 : ws.depStart[static_cast<size_t>(m)];
        const int32_t last = full ? b : ws.depStart[static_cast<size_t>(m) + 1];
        for (int32_t e = first; e < last; ++e) {
            const int32_t k = full ? e : ws.depList[static_cast<size_t>(e)];
            double vp = 0.0, ip = 0.0;
            if (!Evaluate(ws, block, k, &vp, &ip, counts)) {
                x[m] = xm;
                return false;
            }
            const double dv = vp - ws.v[k];
            const double di = ip - ws.i[k];
            if (full && (dv != 0.0 || di != 0.0))
                ws.pattern[static_cast<size_t>(m) * static_cast<size_t>(b) + static_cast<size_t>(k)] = 1;
            Scatter(ws, k, dv / h, di / h, column);
            if (k == m)
                ws.g[m] = di / h;
        }
        x[m] = xm;
    }
    ++counts.jacobians;
    if (full) {
        ++counts.fullPasses;
        RebuildDependencies(ws);
        ws.jacobiansSinceFull = 0;
    } else {
        ++ws.jacobiansSinceFull;
    }
    return true;
}

// LU with partial pivoting in place on a column-major n x n matrix: L below
// the diagonal (unit diagonal implied), U on and above it, and pivot[k] the
// row swapped with row k at step k. The same steps as Eigen's unblocked LU,
// without the cost of its general-size expressions on a dozen unknowns.
void FactoriseInPlace(double* __restrict m, int32_t n, int32_t* __restrict pivot)
{
    const size_t stride = static_cast<size_t>(n);
    for (int32_t k = 0; k < n; ++k) {
        double* __restrict column = m + static_cast<size_t>(k) * stride;
        int32_t p = k;
        double biggest = std::fabs(column[k]);
        for (int32_t r = k + 1; r < n; ++r)
            if (std::fabs(column[r]) > biggest) {
                biggest = std::fabs(column[r]);
                p = r;
            }
        pivot[k] = p;
        if (p != k)
            for (int32_t c = 0; c < n; ++c)
                std::swap(m[static_cast<size_t>(c) * stride + static_cast<size_t>(k)],
                          m[static_cast<size_t>(c) * stride + static_cast<size_t>(p)]);
        const double diagonal = column[k];
        if (diagonal == 0.0)
            continue;  // a zero pivot: the caller's pivot test refuses the system
        for (int32_t r = k + 1; r < n; ++r)
            column[r] /= diagonal;
        for (int32_t c = k + 1; c < n; ++c) {
            double* __restrict target = m + static_cast<size_t>(c) * stride;
            const double u = target[k];
            if (u != 0.0)
                for (int32_t r = k + 1; r < n; ++r)
                    target[r] -= column[r] * u;
        }
    }
}

// Equilibrates and factorises the Jacobian; false when it is singular. The
// factors replace the Jacobian (small systems) or go to Eigen's LU (large ones).
bool Factorise(Workspace& ws)
{
    const int32_t b = ws.shape.b;
    Eigen::MatrixXd& j = ws.jac;
    double* rowScale = ws.rowScale.data();
    std::fill_n(rowScale, b, 0.0);
    for (int32_t c = 0; c < b; ++c) {
        const double* column = j.col(c).data();
        for (int32_t r = 0; r < b; ++r)
            rowScale[r] = std::max(rowScale[r], std::fabs(column[r]));
    }
    for (int32_t r = 0; r < b; ++r) {
        const double largest = rowScale[r];
        if (!(largest > 0.0) || !std::isfinite(largest))
            return false;  // an equation no unknown acts on
        rowScale[r] = 1.0 / largest;
    }
    for (int32_t c = 0; c < b; ++c) {
        double* column = j.col(c).data();
        double largest = 0.0;
        for (int32_t r = 0; r < b; ++r) {
            column[r] *= rowScale[r];
            largest = std::max(largest, std::fabs(column[r]));
        }
        if (!(largest > 0.0) || !std::isfinite(largest))
            return false;  // an unknown that acts on no equation
        const double scale = 1.0 / largest;
        ws.colScale[c] = scale;
        for (int32_t r = 0; r < b; ++r)
            column[r] *= scale;
    }
    const double* factors = nullptr;
    if (b <= kSmallSystem) {
        FactoriseInPlace(j.data(), b, ws.pivot.data());
        ws.sparse.Take(j.data(), b);
        factors = j.data();
    } else {
        ws.lu.compute(j);
        factors = ws.lu.matrixLU().data();
    }
    double largest = 0.0;
    double smallest = HUGE_VAL;
    for (int32_t k = 0; k < b; ++k) {
        const double pivot = std::fabs(factors[static_cast<size_t>(k) * static_cast<size_t>(b) + static_cast<size_t>(k)]);
        largest = std::max(largest, pivot);
        smallest = std::min(smallest, pivot);
    }
    return std::isfinite(largest) && smallest > kPivotRatio * largest;
}

// d = -J^-1 f through the stored factorisation; false when not finite.
bool SolveStep(Workspace& ws)
{
    const int32_t b = ws.shape.b;
    for (int32_t k = 0; k < b; ++k)
        ws.rhs[k] = -ws.rowScale[k] * ws.f[k];
    if (b <= kSmallSystem) {
        ws.d = ws.rhs;
        ws.sparse.Solve(b, ws.pivot.data(), ws.d.data());
    } else {
        ws.d = ws.lu.solve(ws.rhs);
    }
    bool finite = true;
    for (int32_t k = 0; k < b; ++k) {
        ws.d[k] *= ws.colScale[k];
        finite = finite && std::isfinite(ws.d[k]);
    }
    return finite;
}

double ThermalVoltage(double ambientC)
{
    const double vt = 1.380649e-23 * (ambientC + 273.15) / 1.602176634e-19;
    return std::isfinite(vt) && vt > 1e-4 ? vt : 0.025852;
}

// The largest fraction of the step that keeps every hinted junction within the
// pn-junction limiter (and that stops at the breakdown knee); 1 when none limits.
double StepFraction(const Workspace& ws, const TBlockPar* block)
{
    const int32_t b = ws.shape.b;
    const double vt0 = ThermalVoltage(block->VTa);
    double alpha = 1.0;
    for (int32_t k = 0; k < b; ++k) {
        const double step = ws.d[k];
        if (step == 0.0)
            continue;
        const TI hints = ws.ty[k];
        if (!(hints[1] > 0.0) && !(hints[0] < 0.0))
            continue;  // no junction, no knee: most branches
        const double emission = hints[1] / kHintFactor;
        const double vOld = block->Vm[k];
        const double vNew = vOld + step;
        const double vt = emission * vt0;
        // Only a rise of more than 2 vt can be limited: the exp and log below
        // are needed for those alone.
        if (std::isfinite(emission) && emission > 0.0 && step > 2.0 * vt) {
            // Saturation current from the junction's own conductance g = Is/vt e^(v/vt).
            double is = ws.g[k] * vt * std::exp(-vOld / vt);
            if (!std::isfinite(is) || !(is > 0.0))
                is = kDefaultIs;
            is = std::clamp(is, 1e-30, 1e-3);
            const double vCrit = vt * std::log(vt / (std::sqrt(2.0) * is));
            if (vNew > vCrit) {
                const double limited =
                    vOld > 0.0 ? vOld + vt * std::log1p(step / vt) : vt * std::log(vNew / vt);
                if (limited > vOld && limited < vNew)
                    alpha = std::min(alpha, (limited - vOld) / step);
            }
        }
        const double knee = hints[0];  // -BV of a base-collector junction
        if (std::isfinite(knee) && knee < 0.0 && vOld > knee && vNew < knee)
            alpha = std::min(alpha, (knee - vOld) / step);
    }
    return alpha;
}

// The step's size in units of the convergence tolerance: converged at 1 or below.
// Every unknown must satisfy |d| <= P (|x + d| + 1e-6), P the block's precision.
double StepRatio(const Workspace& ws, const TBlockPar* block)
{
    const double precision =
        std::isfinite(block->VPci) && block->VPci > 0.0 ? block->VPci : kDefaultPrecision;
    double ratio = 0.0;
    for (int32_t k = 0; k < ws.shape.b; ++k) {
        const double next = block->Vm[k] + ws.d[k];
        ratio = std::max(ratio, std::fabs(ws.d[k]) / (precision * (std::fabs(next) + kAbsoluteScale)));
    }
    return std::isfinite(ratio) ? ratio : HUGE_VAL;
}

void ApplyStep(Workspace& ws, TBlockPar* block)
{
    for (int32_t k = 0; k < ws.shape.b; ++k)
        block->Vm[k] += ws.d[k];
}

void Publish(ThreadCounters& out, const Counts& counts)
{
    out.Add(kEvaluations, counts.evaluations);
    out.Add(kJacobians, counts.jacobians);
    out.Add(kFullPasses, counts.fullPasses);
    out.Add(kLimited, counts.limited);
    out.Add(kSingular, counts.singular);
    out.Add(kFailures, counts.failures);
    out.Add(kConverged, counts.converged);
    out.Add(kPredicted, counts.predicted);
}

// A new point. When the caller goes on from the last solution (Vm holds it
// bit for bit) and the one before is known, the start is extrapolated from the
// two, as a sweep with even steps moves, and limited like a step; the last
// factorisation may then be tried on it. Otherwise the point starts where the
// caller put it, with a fresh Jacobian.
void StartPoint(Workspace& ws, TBlockPar* block, Counts& counts)
{
    const int32_t b = ws.shape.b;
    double* x = block->Vm;
    ws.lastRatio = HUGE_VAL;
    ws.corrections = 0;
    ws.luFresh = false;
    ws.predicted = false;
    std::copy_n(x, b, ws.start.data());
    if (ws.solutions > 0 && !std::equal(x, x + b, ws.last1.data()))
        ws.solutions = 0;  // the caller starts elsewhere
    if (ws.solutions >= 2) {
        for (int32_t k = 0; k < b; ++k)
            ws.d[k] = ws.last1[static_cast<size_t>(k)] - ws.last2[static_cast<size_t>(k)];
        ws.d *= StepFraction(ws, block);
        bool finite = true;
        for (int32_t k = 0; k < b; ++k)
            finite = finite && std::isfinite(x[k] + ws.d[k]);
        if (finite) {
            ws.lastRatio = StepRatio(ws, block);
            ApplyStep(ws, block);
            ws.predicted = true;
            ++counts.predicted;
        }
    }
    if (!ws.predicted || !ws.luCarries)
        ws.luValid = false;
}

// Puts the caller's values back when the first iteration cannot go on from a
// prediction.
void UndoPrediction(Workspace& ws, TBlockPar* block)
{
    if (!ws.predicted || ws.corrections > 0)
        return;
    std::copy_n(ws.start.data(), ws.shape.b, block->Vm);
    ws.predicted = false;
    ws.luValid = false;
    ws.lastRatio = HUGE_VAL;
}

// The point has converged; `carries` when its last step shrank well against
// the one before with the same factorisation (or was a Newton step of its
// own): that factorisation is then tried first on the next point.
bool Converged(Workspace& ws, const TBlockPar* block, bool carries, Counts& counts)
{
    const size_t b = static_cast<size_t>(ws.shape.b);
    ws.luCarries = ws.luValid && carries;
    ws.last2.swap(ws.last1);
    std::copy_n(block->Vm, b, ws.last1.data());
    ws.solutions = std::min(ws.solutions + 1, 2);
    ++counts.converged;
    return false;
}

// The branch values at the present unknowns and the equations' residual.
bool Residual(Workspace& ws, TBlockPar* block, Counts& counts)
{
    const int32_t b = ws.shape.b;
    for (int32_t k = 0; k < b; ++k) {
        double v = 0.0, i = 0.0;
        if (!Evaluate(ws, block, k, &v, &i, counts))
            return false;
        ws.v[k] = v;
        ws.i[k] = i;
    }
    ws.f.setZero();
    for (int32_t k = 0; k < b; ++k)
        Scatter(ws, k, ws.v[k], ws.i[k], ws.f);
    return true;
}

// One iteration; true while not converged.
bool Iterate(Cache& cache, TBlockPar* block, Counts& counts)
{
    // The circuit is checked in full when a point starts; within a point the
    // caller keeps its arrays as they are.
    Workspace* found = Acquire(cache, block, false);
    if (found != nullptr && (block->Ni <= 1 || block->Ni <= found->lastNi))
        found = Acquire(cache, block, true);
    if (found == nullptr) {
        ++counts.failures;
        return true;
    }
    Workspace& ws = *found;
    const int32_t b = ws.shape.b;
    double* x = block->Vm;
    for (int32_t k = 0; k < b; ++k)
        if (!std::isfinite(x[k])) {
            ++counts.failures;
            return true;
        }

    if (block->Ni <= 1 || block->Ni <= ws.lastNi)
        StartPoint(ws, block, counts);
    ws.lastNi = block->Ni;

    if (!Residual(ws, block, counts)) {
        if (!ws.predicted || ws.corrections > 0) {
            ++counts.failures;
            return true;
        }
        UndoPrediction(ws, block);  // the prediction left the components' range
        if (!Residual(ws, block, counts)) {
            ++counts.failures;
            return true;
        }
    }

    // The last factorisation is tried first: it decides convergence for one
    // evaluation per branch, and while it contracts fast its step is taken as
    // it is (a chord step). One from an earlier point must first show that
    // contraction within this one before it may end the point.
    if (ws.luValid && SolveStep(ws) && StepFraction(ws, block) == 1.0) {
        const double ratio = StepRatio(ws, block);
        const bool contracts = ratio < kChordContraction * ws.lastRatio;
        if (ratio <= 1.0 && (ws.luFresh || (ws.corrections > 0 && contracts))) {
            ApplyStep(ws, block);
            return Converged(ws, block, ratio <= kCarryContraction * ws.lastRatio, counts);
        }
        if (contracts) {
            ApplyStep(ws, block);
            ws.lastRatio = ratio;
            ++ws.corrections;
            return true;
        }
    }

    ws.luValid = false;  // a small system's factors are built in place of the Jacobian
    const bool full = !ws.patternKnown || ws.jacobiansSinceFull + 1 >= kFullPassEvery ||
                      block->Ni >= kStrugglingIteration;
    if (!BuildJacobian(ws, block, full, counts)) {
        UndoPrediction(ws, block);
        ++counts.failures;
        return true;
    }
    if (!Factorise(ws) || !SolveStep(ws)) {
        UndoPrediction(ws, block);
        ++counts.singular;
        return true;
    }
    ws.luValid = true;
    ws.luFresh = true;

    const double alpha = StepFraction(ws, block);
    if (alpha < 1.0) {
        ++counts.limited;
        ws.d *= alpha;
    }
    for (int32_t k = 0; k < b; ++k)
        if (!std::isfinite(x[k] + ws.d[k])) {
            UndoPrediction(ws, block);
            ++counts.failures;
            return true;
        }
    const double ratio = StepRatio(ws, block);
    ApplyStep(ws, block);
    ws.lastRatio = ratio;
    ++ws.corrections;
    if (alpha == 1.0 && ratio <= 1.0)
        return Converged(ws, block, true, counts);
    return true;
}

}  // namespace

bool Newton(TBlockPar* block) noexcept
{
    if (block == nullptr)
        return true;
    ThreadState& state = State();
    state.counters.Add(kIterations, 1);
    if (block->Ni <= 1)
        state.counters.Add(kPoints, 1);
    Counts counts;
    bool notConverged = true;
    try {
        notConverged = Iterate(state.cache, block, counts);
    } catch (...) {
        ++counts.failures;
        notConverged = true;
    }
    if (counts.failures + counts.singular > 0)
        block->Err = true;
    Publish(state.counters, counts);
    return notConverged;
}

bool FuncCompo(TBlockPar* block, uint16_t op, int32_t line, TI* ai, double* iq, int32_t branch, bool def,
               char16_t* ano, int32_t n, int16_t* ok) noexcept
{
    ThreadState& state = State();
    state.counters.Add(kFuncCalls, 1);
    if (block == nullptr || ai == nullptr || iq == nullptr || ok == nullptr)
        return true;
    try {
        Workspace* ws = Acquire(state.cache, block, false);
        if (ws == nullptr || branch < 0 || branch >= ws->shape.b || line < 0 || line >= ws->shape.lines)
            return true;
        if ((*block->PR)[line].Indice != branch)
            return true;  // the line is not that branch
        const TCalCompo entry = block->TAdr[branch];
        if (entry == nullptr)
            return true;
        *iq = 0.0;
        *ok = 0;
        return entry(op, block->Pa, block->PR, block->NumLg, block->PD, line, ai, &ws->vi, iq, &block->Vm, branch,
                     &block->Par, &block->Par2, block->Dxt, block->VTa, block->T, def, ano, n, &ws->ty, ok,
                     block->Parms, block->iB);
    } catch (...) {
        return true;
    }
}

QuorvisCounterBlock ReadSolverCounters() noexcept
{
    std::array<uint64_t, kCounterCount> total{};
    try {
        CounterRegistry& r = Registry();
        const std::lock_guard<std::mutex> lock(r.mutex);
        total = r.Total();
        for (size_t c = 0; c < kCounterCount; ++c)
            total[c] -= r.baseline[c];
    } catch (...) {
        // A mutex that cannot be locked: nothing to read.
    }
    QuorvisCounterBlock out{};
    std::memcpy(&out, total.data(), sizeof out);
    return out;
}

void ResetSolverCounters() noexcept
{
    try {
        CounterRegistry& r = Registry();
        const std::lock_guard<std::mutex> lock(r.mutex);
        r.baseline = r.Total();
    } catch (...) {
    }
}

void ForgetWorkspaces() noexcept { State().cache.items.clear(); }

TA WorkspaceHints(const TBlockPar* block) noexcept
{
    try {
        Shape shape;
        if (!Describe(block, &shape))
            return nullptr;
        Workspace* ws = Find(State().cache, shape.key);
        return ws == nullptr ? nullptr : ws->ty;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace quorvis
