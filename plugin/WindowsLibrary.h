// The plug-in's windows (editor, selector, test bench, figures) in a library
// of their own beside this one, so that Qt is loaded only when a window opens
// or a chart is drawn. That library is the whole plug-in with its windows: at
// its first use it is loaded and told, through its PElectro, the host's
// windows, the current language and the library table; the call is then
// handed to its entry of the same name.
#pragma once

#include "contract/UtilTrU4.h"
#include "platform/Module.h"

namespace qimtra {

// The windows' library, 0 when this library has its windows itself or none
// lies beside it. `table` is the address of the host's library table of the
// call that needs it (handed on through PElectro).
platform::ModuleHandle WindowsLibrary(TabDll* table);

template <class Function>
Function* WindowsEntry(TabDll* table, const char* name)
{
    const platform::ModuleHandle windows = WindowsLibrary(table);
    return windows != 0 ? platform::FindEntryAs<Function>(windows, name) : nullptr;
}

}  // namespace qimtra
