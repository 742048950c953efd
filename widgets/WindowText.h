// What every window of the plug-in shares besides label fitting: the library's
// texts as Qt strings, and F1 for the window's help topic.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include <QString>

class QKeyEvent;

namespace qimtra {

// A text of the library (UTF-16) as a Qt string.
QString Q(std::u16string_view text);

// The localized text `index` of the current language.
QString LocalText(uint16_t index);

// Runs `help` for F1 and takes the key: true when it was F1.
bool TakeHelpKey(QKeyEvent* event, const std::function<void()>& help);

}  // namespace qimtra
