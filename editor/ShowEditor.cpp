#include "editor/ShowEditor.h"

namespace qimtra {

// The editor window is not built yet: a granted leave opens nothing.
void ShowParameterEditor() {}

}  // namespace qimtra
