// The build without the library's windows (there is no Qt for Windows): the
// tool's click and the host's chart entry report it in one line and go no further.
#include "editor/ShowEditor.h"

#include "plugin/Messages.h"

namespace qimtra {

bool WindowsInBuild() { return false; }

void ReportWindowsAbsent(std::u16string_view who)
{
    ReportFault(who, "the windows (parameter editor, selector, test bench) are not part of this build");
}

void ShowParameterEditor() { ReportWindowsAbsent(u"DoClick"); }

}  // namespace qimtra
