// The numbered fields of a stored transistor: how the database stores them,
// the fit exchanges them and a placed transistor's data block begins with them.
// Their names, units and meanings are in the model's field table
// (model/TransistorFields.h).
#pragma once

#include <array>

namespace qimtra {

inline constexpr int TransistorFieldCount = 43;

// A stored record's numeric fields, in SI units.
using StoredFields = std::array<double, TransistorFieldCount>;

// Named indexes of the fields, in the record and in a placed component's data
// block alike (Field::DN, ...).
namespace Field {
enum : int {
    Type,
    DN,
    NB,
    LE,
    WB,
    DP,
    LC,
    WE,
    NE,
    NC,
    TauE,
    TauC,
    CEx,
    CCx,
    CjE0,
    CjC0,
    LB,
    Wc,
    RC,
    RE,
    RB,
    VCB,
    NBV,
    TMax,
    RTh,
    NCL,
    UA,
    UB,
    M,
    S,
    N,
    IcMax,
    VbcMax,
    VceMax,
    VbeMax,
    PMax,
    NiC,
    Eg,
    NEL,
    ISE,
    ISC,
    IKF,
    IKR,
};
}  // namespace Field

}  // namespace qimtra
