// Reports of broken caller contracts and of evaluation faults, shared by the
// model's entries (InitParCompo, CalCompo, CalOpera). The checks themselves are
// plain comparisons on the callers' hot paths; only the reports build text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "contract/UtilTrU4.h"

namespace qimtra {

// The caller's arrays that an entry indexes.
enum class CallArray : uint8_t {
    Lines,       // R
    Components,  // A
    Ai,
    Vi,
    Vm,
    Par,
    Par2,
    TY,
};

// "<index> outside the <count> ..." for the array, e.g. "line 15 outside the
// 13 calculation lines".
std::string OutsideText(CallArray array, int64_t index, int64_t count);

// Sends "0101;QimTra.dll;<where>: <what>" to the host's message window.
[[gnu::cold]] void ReportCall(std::u16string_view where, std::string_view what);
[[gnu::cold]] void ReportOutside(std::u16string_view where, CallArray array, int64_t index, int64_t count);

// The name messages give a component: its type text and its rank, e.g. "Tra3".
std::string ComponentName(const AComposant& component);

// A number as the shortest text that reads back the same value.
std::string NumberText(double value);

}  // namespace qimtra
