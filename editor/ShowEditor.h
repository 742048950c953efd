// Opens the parameter editor modally and returns when it has closed.
#pragma once

namespace qimtra {
void ShowParameterEditor();
}
