/*
 * Words the breaches found by the inline index checks and hands them to the host's reports, each
 * function returning false so that a check can report and decline in one statement.
 */
#include "model/LineResolution.h"

#include <string>

#include "model/DataBlock.h"

namespace qimtra {

// BreachDataBlock spells the number out in its text, so a changed constant stops the build until
// that wording follows.
static_assert(WrittenEntries == 46, "the reports name the 46 values creation writes");

bool BreachOutside(const char16_t* where, CallArray array, int64_t index, int64_t count)
{
    ReportOutside(where, array, index, count);
    return false;
}

bool BreachShortHintRow(const char16_t* where, int64_t branch, int64_t count)
{
    ReportCall(where, "hint row TY[" + std::to_string(branch) + "] has " + std::to_string(count) +
                          " entries, 2 needed");
    return false;
}

bool BreachDataBlock(const char16_t* where, const AComposant& owner, int32_t affi, int32_t line)
{
    ReportCall(where, ComponentName(owner) + " (component " + std::to_string(affi) + ", line " +
                          std::to_string(line) + ") has " +
                          (owner.RPtr == nullptr ? "no data block" : "a data block too short for 46 values"));
    return false;
}

}  // namespace qimtra
