// Fundamental loops of a spanning tree, from the branch-node incidence matrix.
#include <cmath>
#include <numeric>
#include <vector>

#include "family/quorvis/Quorvis.h"
#include "contract/SharedArray.h"

namespace quorvis {

namespace {

struct Branch {
    int from;  // node of pin 0 (-1 in the row)
    int to;    // node of pin 1 (+1 in the row)
};

// Reads the branch ends from the incidence rows; false when a row is not
// exactly one -1, one +1 and zeros.
bool ReadBranches(TA a, int64_t b, int64_t columns, std::vector<Branch>* branches)
{
    branches->resize(static_cast<size_t>(b));
    for (int64_t j = 0; j < b; ++j) {
        const TI row = a[j];
        if (SharedArray<double>::Count(row) != columns)
            return false;
        int from = -1;
        int to = -1;
        for (int64_t n = 0; n < columns; ++n) {
            const double x = row[n];
            if (x == -1.0 && from < 0)
                from = static_cast<int>(n);
            else if (x == 1.0 && to < 0)
                to = static_cast<int>(n);
            else if (x != 0.0)
                return false;
        }
        if (from < 0 || to < 0)
            return false;
        (*branches)[static_cast<size_t>(j)] = {from, to};
    }
    return true;
}

int Find(std::vector<int>& parent, int x)
{
    while (parent[static_cast<size_t>(x)] != x) {
        parent[static_cast<size_t>(x)] = parent[static_cast<size_t>(parent[static_cast<size_t>(x)])];
        x = parent[static_cast<size_t>(x)];
    }
    return x;
}

bool Fill(PTA pa, int32_t bm1, int32_t nm1, PTA pc, int32_t bnm1)
{
    if (pa == nullptr || pc == nullptr)
        return true;
    const int64_t b = int64_t{bm1} + 1;
    const int64_t nodes = int64_t{nm1} + 2;  // N + 1, ground included
    const int64_t loops = int64_t{bnm1} + 1;
    if (b <= 0 || nodes < 1 || loops < 0 || loops != b - (nodes - 1))
        return true;
    TA a = *pa;
    TA c = *pc;
    if (SharedArray<TI>::Count(a) != b || SharedArray<TI>::Count(c) != b)
        return true;
    for (int64_t j = 0; j < b; ++j)
        if (SharedArray<double>::Count(c[j]) != loops)
            return true;

    std::vector<Branch> branches;
    if (!ReadBranches(a, b, nodes, &branches))
        return true;

    // Spanning tree in branch order; the other branches are the chords.
    std::vector<int> parent(static_cast<size_t>(nodes));
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<bool> inTree(static_cast<size_t>(b), false);
    int64_t treeBranches = 0;
    for (int64_t j = 0; j < b; ++j) {
        const int r0 = Find(parent, branches[static_cast<size_t>(j)].from);
        const int r1 = Find(parent, branches[static_cast<size_t>(j)].to);
        if (r0 != r1) {
            parent[static_cast<size_t>(r0)] = r1;
            inTree[static_cast<size_t>(j)] = true;
            ++treeBranches;
        }
    }
    if (treeBranches != nodes - 1)
        return true;  // the tree does not reach every node: the circuit falls apart

    // Root the tree at ground: for every node its tree branch towards the root.
    std::vector<std::vector<int64_t>> incident(static_cast<size_t>(nodes));
    for (int64_t j = 0; j < b; ++j)
        if (inTree[static_cast<size_t>(j)]) {
            incident[static_cast<size_t>(branches[static_cast<size_t>(j)].from)].push_back(j);
            incident[static_cast<size_t>(branches[static_cast<size_t>(j)].to)].push_back(j);
        }
    std::vector<int64_t> upBranch(static_cast<size_t>(nodes), -1);
    std::vector<int> upNode(static_cast<size_t>(nodes), -1);
    std::vector<int> depth(static_cast<size_t>(nodes), -1);
    std::vector<int> queue{0};
    depth[0] = 0;
    for (size_t q = 0; q < queue.size(); ++q) {
        const int node = queue[q];
        for (int64_t j : incident[static_cast<size_t>(node)]) {
            const Branch& br = branches[static_cast<size_t>(j)];
            const int other = br.from == node ? br.to : br.from;
            if (depth[static_cast<size_t>(other)] >= 0)
                continue;
            depth[static_cast<size_t>(other)] = depth[static_cast<size_t>(node)] + 1;
            upBranch[static_cast<size_t>(other)] = j;
            upNode[static_cast<size_t>(other)] = node;
            queue.push_back(other);
        }
    }

    for (int64_t j = 0; j < b; ++j)
        for (int64_t k = 0; k < loops; ++k)
            c[j][k] = 0.0;

    // Loop of chord j: through the chord from pin 0 to pin 1, then back along
    // the tree from pin 1's node to pin 0's node. A branch walked from its pin 0
    // to its pin 1 gets +1, against that direction -1, so that the sum of
    // branch voltages (pin 0 against pin 1) around the loop is C^T v.
    int64_t column = 0;
    for (int64_t j = 0; j < b; ++j) {
        if (inTree[static_cast<size_t>(j)])
            continue;
        c[j][column] = 1.0;
        int u = branches[static_cast<size_t>(j)].to;    // walk start
        int w = branches[static_cast<size_t>(j)].from;  // walk end
        // Climb from both ends to their common ancestor. From u we walk upwards
        // (u -> parent); from w we collect the edges walked downwards later.
        while (u != w) {
            if (depth[static_cast<size_t>(u)] >= depth[static_cast<size_t>(w)]) {
                const int64_t t = upBranch[static_cast<size_t>(u)];
                // Walking u -> parent: along the branch when u is its pin 0 node.
                c[t][column] += branches[static_cast<size_t>(t)].from == u ? 1.0 : -1.0;
                u = upNode[static_cast<size_t>(u)];
            } else {
                const int64_t t = upBranch[static_cast<size_t>(w)];
                // The loop walks parent -> w: along the branch when w is its pin 1 node.
                c[t][column] += branches[static_cast<size_t>(t)].to == w ? 1.0 : -1.0;
                w = upNode[static_cast<size_t>(w)];
            }
        }
        ++column;
    }
    return false;
}

}  // namespace

bool CycMat(PTA a, int32_t bm1, int32_t nm1, PTA c, int32_t bnm1) noexcept
{
    try {
        return Fill(a, bm1, nm1, c, bnm1);
    } catch (...) {
        return true;
    }
}

}  // namespace quorvis
