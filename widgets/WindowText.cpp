/*
 * Turns UTF-16 library texts into Qt strings and handles F1.
 */
#include "widgets/WindowText.h"

#include <QKeyEvent>

#include "plugin/Messages.h"

namespace qimtra {

// The explicit length means the view needs no terminating null.
QString Q(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

QString LocalText(uint16_t index) { return Q(ChargeTexte(index)); }

bool TakeHelpKey(QKeyEvent* event, const std::function<void()>& help)
{
    // Other keys stay untouched for the caller.
    if (event->key() != Qt::Key_F1)
        return false;
    help();
    event->accept();
    return true;
}

}  // namespace qimtra
