// The question a window asks before it closes with values that are not saved.
#pragma once

class QString;
class QWidget;

namespace qimtra {

// Asks `question` over `window` with Discard and Cancel (the default); true
// when the user chose Discard.
bool AskToDiscard(QWidget* window, const QString& question);

}  // namespace qimtra
