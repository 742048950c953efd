// The Qt application of a command that shows windows or draws charts. It ends
// with the command, while the plug-in whose objects it may still hold is
// loaded; an application that already exists is left alone. Qt's own notes
// (a missing XDG_RUNTIME_DIR, font and platform remarks) are shown only with
// -v; its critical and fatal messages always. The build without Qt makes none.
#pragma once

#include "host/Host.h"

namespace qimhost {

class QtApplication {
public:
    // `offscreen`: draw without a screen (unless the user chose a platform).
    explicit QtApplication(const Host& host, bool offscreen = false);
    ~QtApplication();
    QtApplication(const QtApplication&) = delete;
    QtApplication& operator=(const QtApplication&) = delete;

private:
    struct Made;
    Made* made_ = nullptr;
};

}  // namespace qimhost
