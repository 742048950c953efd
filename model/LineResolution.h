// The caller's arrays as the model's entries read them: every index that the
// evaluation of one line will use is checked once, before any access, and the
// values are gathered into the evaluation's inputs.
#pragma once

#include <cstdint>

#include "model/DeviceEquations.h"
#include "model/UtilTrU4.h"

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

// Checks line i with branch i1, its owner, the owner's data block, the
// neighbouring junction lines and their branches. False after a breach has
// been reported; nothing has been read outside the arrays then.
bool ResolveLine(const CallArrays& c, int32_t i, int32_t i1, ResolvedLine& out);

// A hint row of at least two entries, or null after reporting.
double* HintRow(const char16_t* where, TA TY, int64_t branch);

}  // namespace qimtra
