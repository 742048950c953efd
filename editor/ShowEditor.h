// Opens the parameter editor modally and returns when it has closed.
#pragma once

#include <string_view>

namespace qimtra {

// False in a build without the library's windows (the Windows build has no Qt).
bool WindowsInBuild();
// The one line that says so, sent on behalf of `who` (an export's name).
void ReportWindowsAbsent(std::u16string_view who);

void ShowParameterEditor();

}  // namespace qimtra
