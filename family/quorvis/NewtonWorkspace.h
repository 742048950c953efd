// What the solver keeps for one circuit in one thread: the tables built from
// its structure, the sparsity it learnt, its numerics, and the last solutions;
// each thread caches the workspaces of the circuits it solved last.
#pragma once

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "contract/SharedArray.h"
#include "contract/UtilTrU4.h"
#include "family/quorvis/NewtonCounters.h"
#include "family/quorvis/NewtonFactorisation.h"
#include "family/quorvis/NewtonTuning.h"

namespace quorvis::newton {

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
bool Describe(const TBlockPar* block, Shape* shape);

// The matrix rows hold at least the entries the solver reads.
bool RowsFit(const TBlockPar* block, const Shape& s);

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


// Everything the solver keeps for one circuit structure in one thread.
struct Workspace {
    Shape shape;
    Contents contents;                // what the tables below were built from
    uint64_t structure = 0;           // stamp of the last check of the contents; 0: none handed out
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
bool Prepare(Workspace& ws, const TBlockPar* block);

struct Cache {
    std::vector<std::unique_ptr<Workspace>> items;  // most recently used first
};

// All the solver keeps per thread; reached once per call.
struct ThreadState {
    Cache cache;
    ThreadCounters counters;
    ~ThreadState();
};

// The calling thread's state through a plain pointer, which is read without
// the guarded initialisation an object with a constructor costs at every
// access. On ELF the pointer sits in the static TLS block (eight bytes, which
// the loader keeps for libraries opened later): one load, where the dynamic
// model calls __tls_get_addr at every Newton and FuncCompo call.
#if defined(__ELF__)
#define QUORVIS_STATIC_TLS __attribute__((tls_model("initial-exec")))
#else
#define QUORVIS_STATIC_TLS
#endif
extern constinit thread_local ThreadState* t_state QUORVIS_STATIC_TLS;

// Makes the calling thread's state, at its first use.
[[gnu::noinline]] ThreadState& MakeState();

// The calling thread's state.
inline ThreadState& State()
{
    ThreadState* state = t_state;
    return state != nullptr ? *state : MakeState();
}

// The cached workspace of `key`, moved to the front; null when none.
Workspace* Find(Cache& cache, const Key& key);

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
Workspace* Lookup(Cache& cache, const TBlockPar* block, bool verify);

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


// The caller's structure stamp is the one handed out at this workspace's last
// check of the contents: the caller has changed nothing since (it clears its
// stamp whenever it changes the circuit's structure).
inline bool StampHolds(const Workspace& ws, const uint64_t* structure)
{
    return structure != nullptr && *structure != 0 && *structure == ws.structure;
}

// After a check of the contents: a fresh stamp, unique in the process, for the
// workspace and the caller (none without a caller's stamp variable).
void Stamp(Workspace& ws, uint64_t* structure);

}  // namespace quorvis::newton
