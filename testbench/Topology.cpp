#include "testbench/Topology.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "contract/SharedArray.h"
#include "plugin/MathLibrary.h"
#include "plugin/Messages.h"
#include "platform/Module.h"

namespace qimtra {

namespace {

struct Pin {
    int32_t line;
    int32_t pin;
};

// A line record carries two pin entries, whatever its RNbBorn says.
int32_t PinCount(const RComposant& line) { return std::min<int32_t>(line.RNbBorn, 2); }

class Walker {
public:
    Walker(PTRc R, int32_t lines, TGest* gest) : R_(R), lines_(lines), gest_(gest) {}

    uint16_t& Sommet(Pin p) { return gest_[p.line].Sommet[p.pin]; }

    // The pin that the link of `from` names: the first matching line in line
    // order, or with `otherThanFrom` the last matching line other than from's.
    std::optional<Pin> Follow(Pin from, bool otherThanFrom) const
    {
        const TBorne& link = R_[from.line].RBorne[from.pin];
        std::optional<int32_t> found;
        for (int32_t s = 0; s < lines_; ++s) {
            if (otherThanFrom && s == from.line)
                continue;
            if (R_[s].RComposant == link.LienType && R_[s].RangCompo == link.LienRang) {
                found = s;
                if (!otherThanFrom)
                    break;
            }
        }
        if (!found || link.LienBorne >= PinCount(R_[*found]))
            return std::nullopt;
        return Pin{*found, link.LienBorne};
    }

    void Mark(Pin p)
    {
        Sommet(p) = MarkedNode;
        marked_.push_back(p);
    }

    void GiveMarked(uint16_t node)
    {
        for (Pin p : marked_)
            Sommet(p) = node;
        marked_.clear();
    }

private:
    PTRc R_;
    int32_t lines_;
    TGest* gest_;
    std::vector<Pin> marked_;
};

template <class T>
void ReleaseMatrix(T**& rows)
{
    for (int64_t k = 0; k < SharedArray<T*>::Count(rows); ++k)
        SharedArray<T>::Release(rows[k]);
    SharedArray<T*>::Release(rows);
}

::TA CreateMatrix(int64_t rows, int64_t columns)
{
    if (rows < 0 || columns < 0)
        throw std::bad_alloc();
    ::TA m = SharedArray<TI>::Create(rows);
    try {
        for (int64_t k = 0; k < rows; ++k)
            m[k] = SharedArray<double>::Create(columns);
    } catch (...) {
        ReleaseMatrix(m);
        throw;
    }
    return m;
}

TCalCompo CalculationEntry(TabDll PD, uint32_t kind, bool* found)
{
    *found = false;
    for (int64_t k = 0; k < SharedArray<TabLibDll>::Count(PD) && PD[k].Handle != 0; ++k)
        if (PD[k].Composant == kind) {
            *found = true;
            return platform::FindEntryAs<std::remove_pointer_t<TCalCompo>>(PD[k].Handle, "CalCompo");
        }
    return nullptr;
}

// 1. Bookkeeping: every line in the circuit, every pin without a node. A
// broken line or a pin without a link ends the work with the text returned.
std::optional<std::u16string> PrepareLines(PTRc R, int32_t lines, TGest* gest, const std::u16string& date)
{
    for (int32_t s = 0; s < lines; ++s) {
        if (R[s].LienCompo == BrokenLink)
            return u"Error LienCompo";
        gest[s].Circuit = 1;
        for (int32_t k = 0; k < PinCount(R[s]); ++k) {
            gest[s].Sommet[k] = FreeNode;
            if (R[s].RBorne[k].LienType == 0)
                return date + std::u16string(ChargeTexte(61));
        }
    }
    return std::nullopt;
}

// 2. The ground node: from pin 0 of every ground line.
void NumberGround(Walker& walker, PTRc R, int32_t lines)
{
    for (int32_t g = 0; g < lines; ++g) {
        if (!IsGroundLine(R[g]) || PinCount(R[g]) < 1)
            continue;
        Pin at{g, 0};
        for (;;) {
            walker.Mark(at);
            const std::optional<Pin> next = walker.Follow(at, true);
            if (!next)
                break;
            at = *next;
            if (walker.Sommet(at) != FreeNode)
                break;
        }
        walker.GiveMarked(0);
    }
}

// 3. The other nodes, numbered from 1 in the order the walks meet them; the
// number of nodes.
int32_t NumberNodes(Walker& walker, PTRc R, int32_t lines)
{
    int32_t nodes = 0;
    for (int32_t s = 0; s < lines; ++s)
        for (int32_t k = 0; k < PinCount(R[s]); ++k) {
            if (walker.Sommet({s, k}) != FreeNode)
                continue;
            std::optional<uint16_t> found;
            Pin at{s, k};
            for (;;) {
                if (walker.Sommet(at) == FreeNode)
                    walker.Mark(at);
                const std::optional<Pin> next = walker.Follow(at, false);
                if (!next)
                    break;
                if (walker.Sommet(*next) < MarkedNode)
                    found = walker.Sommet(*next);
                at = *next;
                if (walker.Sommet(at) != FreeNode)
                    break;
            }
            if (!found) {
                ++nodes;
                found = static_cast<uint16_t>(std::min<int32_t>(nodes, MarkedNode - 1));
            }
            walker.GiveMarked(*found);
        }
    return nodes;
}

// 4. Branches, in line order: every line that joins two different nodes and
// is no ground gets the next branch index. Nothing when a pin got no node.
std::optional<int32_t> NumberBranches(PTRc R, int32_t lines, TGest* gest)
{
    int32_t b = 0;
    for (int32_t s = 0; s < lines; ++s) {
        for (int32_t k = 0; k < PinCount(R[s]); ++k)
            if (gest[s].Sommet[k] == FreeNode)
                return std::nullopt;
        gest[s].ZeroPot = true;
        R[s].Indice = -1;
        if (IsGroundLine(R[s]) || PinCount(R[s]) < 2 || gest[s].Sommet[0] == gest[s].Sommet[1])
            continue;
        gest[s].ZeroPot = false;
        R[s].Indice = static_cast<int16_t>(b);
        ++b;
    }
    return b;
}

// 6. One row per branch: -1 at pin 0's node, +1 at pin 1's, and the branch's
// calculation entry. False when a line's kind has no library or no entry.
bool FillIncidence(PTRc R, int32_t lines, const TGest* gest, TabDll PD, TBlockPar& BlkPar, CircuitTopology& topo)
{
    for (int32_t s = 0, j = 0; s < lines; ++s) {
        if (gest[s].ZeroPot)
            continue;
        bool found = false;
        BlkPar.TAdr[j] = CalculationEntry(PD, R[s].RComposant, &found);
        if (!found || BlkPar.TAdr[j] == nullptr)
            return false;
        topo.TA[j][gest[s].Sommet[0]] += -1.0;
        topo.TA[j][gest[s].Sommet[1]] += 1.0;
        ++j;
    }
    return true;
}

}  // namespace

CircuitTopology::~CircuitTopology()
{
    ReleaseMatrix(TA);
    ReleaseMatrix(TC);
}

bool IsGroundLine(const RComposant& line) { return line.RComposant == CodeRes && line.RNumCompo == 0; }

void ReleaseTopology(TBlockPar& BlkPar, CircuitTopology& topo)
{
    SharedArray<TGest>::Release(BlkPar.Gest);
    SharedArray<TCalCompo>::Release(BlkPar.TAdr);
    BlkPar.A = nullptr;
    BlkPar.C = nullptr;
    ReleaseMatrix(topo.TA);
    ReleaseMatrix(topo.TC);
    topo.b = 0;
    topo.N = 0;
}

TopologyOutcome BuildTopology(PTRc R, uint16_t LigneTest, TabDll PD, TBlockPar& BlkPar, CircuitTopology& topo,
                              const std::u16string& date)
{
    ReleaseTopology(BlkPar, topo);
    TopologyOutcome out;
    auto end = [&out](std::u16string s1) {
        out.s1 = std::move(s1);
        return out;
    };
    // An unbuilt or short line array ends where its records end.
    const int32_t lines =
        static_cast<int32_t>(std::min<int64_t>(int64_t{LigneTest} + 1, SharedArray<RComposant>::Count(R)));

    BlkPar.Gest = SharedArray<TGest>::Create(std::max<int32_t>(lines, 1));
    TGest* gest = BlkPar.Gest;
    if (std::optional<std::u16string> refused = PrepareLines(R, lines, gest, date))
        return end(std::move(*refused));
    Walker walker(R, lines, gest);
    NumberGround(walker, R, lines);
    const int32_t nodes = NumberNodes(walker, R, lines);
    topo.N = nodes;
    const std::optional<int32_t> branches = NumberBranches(R, lines, gest);
    if (!branches)
        return end(date + std::u16string(ChargeTexte(63)));
    const int32_t b = *branches;
    topo.b = b;

    // 5. Incidence matrix and calculation entries.
    try {
        topo.TA = CreateMatrix(b, int64_t{nodes} + 1);
        BlkPar.TAdr = SharedArray<TCalCompo>::Create(b);
    } catch (const std::exception&) {
        out.error = Erreur::TopologyExceptTA;
        return out;
    }
    if (!FillIncidence(R, lines, gest, PD, BlkPar, topo))
        return out;

    // 7. Something to compute.
    if (b == 0)
        return end(date + std::u16string(ChargeTexte(64)));

    // 8. Loop matrix, 9. through the math library.
    BlkPar.A = &topo.TA;
    try {
        topo.TC = CreateMatrix(b, int64_t{b} - nodes);
    } catch (const std::exception&) {
        return end(date + u" ! Error SetLength TC");
    }
    BlkPar.C = &topo.TC;
    auto* cycMat = MathEntry<CycMatFn>("CycMat");
    if (cycMat == nullptr) {
        out.error = Erreur::TopologyCycMat;
        return out;
    }
    if (cycMat(BlkPar.A, b - 1, nodes - 1, BlkPar.C, b - nodes - 1))
        return end(date + std::u16string(ChargeTexte(65)));
    out.ok = true;
    return out;
}

}  // namespace qimtra
