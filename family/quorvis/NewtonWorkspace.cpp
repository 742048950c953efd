/*
 * Turns a caller's circuit block into a prepared workspace for the Newton solver and keeps the
 * recent ones per thread. Describe checks the sizes and makes a key of them and the array
 * addresses, and Lookup searches the thread's cache with it. When there is no match, or the
 * contents have changed, Prepare builds a new workspace once RowsFit has passed the rows. The
 * cache needs no lock, since each thread reaches its own through State; stamps come from one
 * counter shared by the threads.
 */
#include "family/quorvis/NewtonWorkspace.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include "family/quorvis/Quorvis.h"

#include <atomic>

namespace quorvis {

namespace newton {

bool Describe(const TBlockPar* block, Shape* shape)
{
    if (block == nullptr || block->PR == nullptr || block->A == nullptr || block->C == nullptr)
        return false;
    // The block holds the highest index, so the count is one more; 64 bits keep the addition from
    // overflowing. With j = 11 and l = 5 there are 12 branches, 5 nodes and 7 loops.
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

// Describe must have accepted the block first, as this indexes A and C up to b. Rows of A need one
// entry more than there are nodes, because nodes count from 1.
bool RowsFit(const TBlockPar* block, const Shape& s)
{
    const TA a = *block->A;
    const TA c = *block->C;
    for (int32_t k = 0; k < s.b; ++k)
        if (SharedArray<double>::Count(a[k]) < s.nodes + 1 || SharedArray<double>::Count(c[k]) < s.loops)
            return false;
    return true;
}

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
    // Branch k's entries run from start[k] up to start[k + 1]. If branch 0 touches loops 0 and 2
    // and branch 1 touches loop 2, kvlStart becomes 0, 2, 3 and kvlRow 0, 2, 2.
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
                // Node equations follow the loop equations: with 7 loops and 5 nodes, node 1 goes
                // to row 7 and node 5 to row 11, the last of 12.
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

constinit thread_local ThreadState* t_state QUORVIS_STATIC_TLS = nullptr;

// Runs before the cache and counters are destroyed, so the pointer is cleared while they still
// exist.
ThreadState::~ThreadState() { t_state = nullptr; }

#ifdef _WIN32
// With MinGW-w64 a thread_local object's destructor is not reliable: the
// thread's emulated TLS block can be freed before it runs, which would leave a
// freed counter block linked in the registry. The state is made on the heap and
// destroyed by a fiber-local storage callback when the thread ends; the slot is
// freed with the library (which destroys the states left), so that no callback
// into an unloaded library stays behind.
struct ThreadStateSlot {
    DWORD index = FlsAlloc([](void* state) { delete static_cast<ThreadState*>(state); });
    ~ThreadStateSlot()
    {
        if (index != FLS_OUT_OF_INDEXES)
            FlsFree(index);
    }
};

ThreadState& MakeState()
{
    static ThreadStateSlot slot;
    auto* state = new ThreadState;
    FlsSetValue(slot.index, state);
    t_state = state;
    return *state;
}
#else
ThreadState& MakeState()
{
    thread_local ThreadState state;
    t_state = &state;
    return state;
}
#endif
// A hit moves to the front and those before it shift back by one: A B C D with a hit on C becomes
// C A B D. Only the owning pointers move, so workspace addresses stay valid.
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
    // The outdated workspace goes before its replacement is built, so it is not found again even
    // when Prepare refuses the block.
    auto& items = cache.items;
    if (found != nullptr)
        items.erase(items.begin());  // Find moved it to the front
    auto ws = std::make_unique<Workspace>(shape);
    if (!Prepare(*ws, block))
        return nullptr;
    items.insert(items.begin(), std::move(ws));
    // Destroys the least recently used workspace; pointers to it obtained earlier become invalid.
    if (items.size() > kCacheSize)
        items.pop_back();
    return items.front().get();
}


void Stamp(Workspace& ws, uint64_t* structure)
{
    if (structure == nullptr)
        return;
    // The first stamp is 1, which leaves 0 to mean none. Relaxed order is enough, because the
    // stamps need only be unique.
    static std::atomic<uint64_t> lastStamp{0};
    ws.structure = lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
    *structure = ws.structure;
}

}  // namespace newton

using namespace newton;

void ForgetWorkspaces() noexcept { State().cache.items.clear(); }

// The array still belongs to the workspace, so it must not be used after the cache drops that
// workspace. The search compares sizes and addresses, not contents, and counts as a use: a match
// moves to the front.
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
