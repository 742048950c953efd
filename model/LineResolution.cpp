#include "model/LineResolution.h"

#include <string>

#include "model/CallContract.h"
#include "model/SharedArray.h"
#include "plugin/StoredRecord.h"

namespace qimtra {

namespace {

template <class T>
bool Inside(const char16_t* where, const T* array, int64_t index, CallArray which)
{
    if (SharedArray<T>::InRange(array, index))
        return true;
    ReportOutside(where, which, index, SharedArray<T>::Count(array));
    return false;
}

// A neighbouring junction line: its branch, voltage and hint row.
bool ResolveNeighbour(const CallArrays& c, int64_t k, JunctionBranch& out)
{
    if (!Inside(c.where, c.R, k, CallArray::Lines))
        return false;
    const int16_t branch = c.R[k].Indice;
    out = JunctionBranch{};
    if (branch < 0)
        return true;
    if (!Inside(c.where, c.Vm, branch, CallArray::Vm))
        return false;
    if (c.hints) {
        out.hints = HintRow(c.where, c.TY, branch);
        if (out.hints == nullptr)
            return false;
    }
    out.branch = branch;
    out.V_V = c.Vm[branch];
    return true;
}

}  // namespace

double* HintRow(const char16_t* where, TA TY, int64_t branch)
{
    if (!Inside(where, TY, branch, CallArray::TY))
        return nullptr;
    double* row = TY[branch];
    const int64_t count = SharedArray<double>::Count(row);
    if (count >= 2)
        return row;
    ReportCall(where, "hint row TY[" + std::to_string(branch) + "] has " + std::to_string(count) +
                          " entries, 2 needed");
    return nullptr;
}

bool ResolveLine(const CallArrays& c, int32_t i, int32_t i1, ResolvedLine& out)
{
    if (!Inside(c.where, c.R, i, CallArray::Lines))
        return false;
    const RComposant& line = c.R[i];
    const int32_t affi = line.AffiCompo;
    if (!Inside(c.where, c.A, affi, CallArray::Components) || !Inside(c.where, c.Par2, affi, CallArray::Par2) ||
        !Inside(c.where, c.Vm, i1, CallArray::Vm))
        return false;
    if (c.previous && !Inside(c.where, c.Par, i1, CallArray::Par))
        return false;
    AComposant& owner = c.A[affi];
    if (owner.RPtr == nullptr || BlockTooShort(owner)) {
        ReportCall(c.where, ComponentName(owner) + " (component " + std::to_string(affi) + ", line " +
                                std::to_string(i) + ") has " +
                                (owner.RPtr == nullptr ? "no data block" : "a data block too short for 46 values"));
        return false;
    }
    const double kind = line.RDonne[0];
    double* hints = nullptr;
    if (c.hints && (kind == KindJunction || kind == KindCapacitance) &&
        (hints = HintRow(c.where, c.TY, i1)) == nullptr)
        return false;

    LineInputs& in = out.inputs;
    const NeighbourLines n = NeighboursOf(line, i);
    in.be = JunctionBranch{};
    in.bc = JunctionBranch{};
    if (n.hasBe && !ResolveNeighbour(c, n.be, in.be))
        return false;
    if (n.hasBc && !ResolveNeighbour(c, n.bc, in.bc))
        return false;

    in.RDonne = line.RDonne;
    in.V_V = c.Vm[i1];
    in.hints = hints;
    in.VPrec_V = c.previous ? c.Par[i1] : 0.0;
    in.TempC_degC = c.Par2[affi];
    in.T_s = 0.0;
    in.Dpt = owner.RPtr;
    out.line = &line;
    out.owner = &owner;
    out.affi = affi;
    out.name = LineName{c.where, &owner, i, i1, affi};
    return true;
}

}  // namespace qimtra
