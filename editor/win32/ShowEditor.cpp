// DoClick opens the Win32 parameter editor modally over the host's window.
#include "editor/win32/UtilTrU2.h"
#include "plugin/ToolObject.h"

namespace qimtra {

namespace {

void ShowParameterEditor()
{
    TFenPTrU2 editor;
    editor.ShowModal(OwnerOfWindows());
}

// The tool object's DoClick opens the editor.
[[maybe_unused]] const bool installed = (SetToolWindow(&ShowParameterEditor), true);

}  // namespace

}  // namespace qimtra
