// The caller's arrays as the model's entries read them: every index that the
// evaluation of one line will use is checked once, before any access, and the
// values are gathered into the evaluation's inputs. The checks are inline
// comparisons on the solver's hot path; only a breach leaves it, to be reported.
#pragma once

#include <cstdint>

#include "model/CallContract.h"
#include "model/DeviceEquations.h"
#include "contract/SharedArray.h"
#include "contract/UtilTrU4.h"

namespace qimtra {

struct CallArrays {
    const char16_t* where;  // the entry, for the reports
    PTAc A;
    PTRc R;
    TI Vm;
    TI Par2;
    TI Par;   // read for the previous voltage when `previous` is set
    TA TY;    // read for the hint rows when `hints` is set
    bool previous;
    bool hints;
};

struct ResolvedLine {
    const RComposant* line;
    AComposant* owner;
    int32_t affi;        // the owner's index, AffiCompo
    LineInputs inputs;   // all but T_s, which the caller sets
    LineName name;
};

// The dereferenced array variable; a null address is an empty array.
template <class T>
inline T* ArrayOf(T** variable)
{
    return variable == nullptr ? nullptr : *variable;
}

// The reports of a breach; each returns false for the caller to pass on.
[[gnu::cold]] [[gnu::noinline]] bool BreachOutside(const char16_t* where, CallArray array, int64_t index,
                                                   int64_t count);
[[gnu::cold]] [[gnu::noinline]] bool BreachShortHintRow(const char16_t* where, int64_t branch, int64_t count);
[[gnu::cold]] [[gnu::noinline]] bool BreachDataBlock(const char16_t* where, const AComposant& owner, int32_t affi,
                                                     int32_t line);

// What a breach does: the checked path reports it; the quiet path of the
// solver's usual call only declines, and the checked path then runs and reports.
struct ReportBreach {
    static bool Outside(const char16_t* where, CallArray array, int64_t index, int64_t count)
    {
        return BreachOutside(where, array, index, count);
    }
    static bool ShortHintRow(const char16_t* where, int64_t branch, int64_t count)
    {
        return BreachShortHintRow(where, branch, count);
    }
    static bool DataBlock(const char16_t* where, const AComposant& owner, int32_t affi, int32_t line)
    {
        return BreachDataBlock(where, owner, affi, line);
    }
};
struct DeclineBreach {
    static bool Outside(const char16_t*, CallArray, int64_t, int64_t) { return false; }
    static bool ShortHintRow(const char16_t*, int64_t, int64_t) { return false; }
    static bool DataBlock(const char16_t*, const AComposant&, int32_t, int32_t) { return false; }
};

template <class Breach = ReportBreach, class T>
[[gnu::always_inline]] inline bool Inside(const char16_t* where, const T* array, int64_t index, CallArray which)
{
    if (SharedArray<T>::InRange(array, index)) [[likely]]
        return true;
    return Breach::Outside(where, which, index, SharedArray<T>::Count(array));
}

// A hint row of at least two entries, or null after a breach.
template <class Breach = ReportBreach>
[[gnu::always_inline]] inline double* HintRow(const char16_t* where, TA TY, int64_t branch)
{
    if (!Inside<Breach>(where, TY, branch, CallArray::TY)) [[unlikely]]
        return nullptr;
    double* row = TY[branch];
    const int64_t count = SharedArray<double>::Count(row);
    if (count >= 2) [[likely]]
        return row;
    Breach::ShortHintRow(where, branch, count);
    return nullptr;
}

// A neighbouring junction line: its branch, voltage and hint row.
template <class Breach = ReportBreach>
[[gnu::always_inline]] inline bool ResolveNeighbour(const CallArrays& c, int64_t k, JunctionBranch& out)
{
    if (!Inside<Breach>(c.where, c.R, k, CallArray::Lines)) [[unlikely]]
        return false;
    const int16_t branch = c.R[k].Indice;
    out = JunctionBranch{};
    if (branch < 0)
        return true;
    if (!Inside<Breach>(c.where, c.Vm, branch, CallArray::Vm)) [[unlikely]]
        return false;
    if (c.hints) {
        out.hints = HintRow<Breach>(c.where, c.TY, branch);
        if (out.hints == nullptr) [[unlikely]]
            return false;
    }
    out.branch = branch;
    out.V_V = c.Vm[branch];
    return true;
}

// Checks line i with branch i1, its owner, the owner's data block (present and
// not recorded shorter than the 46 values the model reads), the neighbouring
// junction lines and their branches. False after a breach (reported unless
// Breach is DeclineBreach); nothing has been read outside the arrays then.
template <class Breach = ReportBreach>
[[gnu::always_inline]] inline bool ResolveLine(const CallArrays& c, int32_t i, int32_t i1, ResolvedLine& out)
{
    if (!Inside<Breach>(c.where, c.R, i, CallArray::Lines)) [[unlikely]]
        return false;
    const RComposant& line = c.R[i];
    const int32_t affi = line.AffiCompo;
    if (!Inside<Breach>(c.where, c.A, affi, CallArray::Components) ||
        !Inside<Breach>(c.where, c.Par2, affi, CallArray::Par2) || !Inside<Breach>(c.where, c.Vm, i1, CallArray::Vm))
        [[unlikely]]
        return false;
    if (c.previous && !Inside<Breach>(c.where, c.Par, i1, CallArray::Par)) [[unlikely]]
        return false;
    AComposant& owner = c.A[affi];
    if (owner.RPtr == nullptr || BlockTooShort(owner)) [[unlikely]]
        return Breach::DataBlock(c.where, owner, affi, i);
    const double kind = line.RDonne[JunctionSlot::Kind];
    double* hints = nullptr;
    if (c.hints && (kind == KindJunction || kind == KindCapacitance)) {
        hints = HintRow<Breach>(c.where, c.TY, i1);
        if (hints == nullptr) [[unlikely]]
            return false;
    }

    LineInputs& in = out.inputs;
    const NeighbourLines n = NeighboursOf(line, i);
    in.be = JunctionBranch{};
    in.bc = JunctionBranch{};
    if (n.hasBe && !ResolveNeighbour<Breach>(c, n.be, in.be)) [[unlikely]]
        return false;
    if (n.hasBc && !ResolveNeighbour<Breach>(c, n.bc, in.bc)) [[unlikely]]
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
