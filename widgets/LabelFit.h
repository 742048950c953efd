// Labels sized to their localized text, as the platform's self-sizing labels
// are: a label keeps its left edge while its text fits before `right`, and is
// moved left (never past `left`) when a longer translation would run into the
// control beside it.
#pragma once

class QLabel;
class QWidget;

namespace qimtra {

void FitLabel(QLabel* label, int right, int left = 0);

// A caption too long for its control even so is set in a smaller type, down to
// 6 points, rather than cut.
void FitFont(QWidget* control, int room);

// Every button of `window` after its caption was set.
void FitButtons(QWidget* window);

}  // namespace qimtra
