// The ";"-terminated item texts through which the host learns the stored
// transistors and the six editable values of a placed one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qimtra {

// RNumCompo is 16-bit: a placed component names one of the first 65536 records.
inline constexpr int32_t MaxListedRecords = 65536;

// How much of the database a list holds.
struct ListedRecords {
    int32_t listed = 0;  // names the list holds whole
    int32_t stored = 0;  // records in the file
    // The kept listing the list comes from, and its characters uncut (without
    // the terminator); 0 and 0 when the list could not be kept.
    uint64_t generation = 0;
    int64_t length = 0;
};

// The list of stored transistors (GetCompo), taking the lock. A file of more records
// than MaxListedRecords is listed up to there, with a report when `reportLimit`.
ListedRecords ListStoredTransistors(char16_t* Buffer, int32_t Size, uint16_t NumLg, bool reportLimit = true);

// The characters (terminator included) that the list needs in full, 0 when it
// cannot be made: the buffer size for one GetCompo call that holds it whole.
int32_t ListingLength(uint16_t NumLg);

// A stored name as a list item shows it: its ";" (the item terminator) become ",",
// so that no name can split into two items and shift the ones after it, and its
// control characters are escaped (platform::EscapeControls), so that it never
// splits a printed line. The stored name itself is not changed.
std::u16string ListedName(std::u16string_view name);

// CtlValCompo's corrections on a typed value list (without its capacity):
// the pin letter string, the five tolerances, later values kept.
std::vector<std::u16string> CorrectValues(std::u16string_view typed);

}  // namespace qimtra
