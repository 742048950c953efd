// How the parameter editor's Tester opens the test bench window in the Win32
// front end: the bench window installs its opener here when it is part of the
// build (a static object of its front end calls SetTestBenchOpener); until
// then the editor keeps Tester disabled.
#pragma once

#include <windows.h>

namespace qimtra {

// Opens the test bench window modally over `owner` and returns when it has closed.
using TestBenchOpener = void(HWND owner);
void SetTestBenchOpener(TestBenchOpener* open);
// The installed opener, or null.
TestBenchOpener* InstalledTestBenchOpener();

}  // namespace qimtra
