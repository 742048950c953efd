// The ";"-terminated item texts through which the host learns the stored
// transistors and the six editable values of a placed one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qimtra {

// The list of stored transistors (GetCompo), taking the lock.
void ListStoredTransistors(char16_t* Buffer, int32_t Size, uint16_t NumLg);

// CtlValCompo's corrections on a typed value list (without its capacity):
// the pin letter string, the five tolerances, later values kept.
std::vector<std::u16string> CorrectValues(std::u16string_view typed);

}  // namespace qimtra
