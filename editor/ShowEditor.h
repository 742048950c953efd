// Opens the parameter editor modally and returns when it has closed. DoClick
// opens it through the tool object's window, which this layer installs.
#pragma once

namespace qimtra {

void ShowParameterEditor();

}  // namespace qimtra
