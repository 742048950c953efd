// A question answered with a line of text (the Win32 counterpart of Qt's
// QInputDialog): a small modal dialog over `owner` with the prompt, one edit
// holding `proposal`, OK and Cancel. Built from an in-memory template, so the
// library needs no dialog resource.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace qimtra {

// The text typed, or nothing when the user cancelled. The dialog's class is
// the system's "#32770"; its edit has the id TextQuestionEditId.
inline constexpr int TextQuestionEditId = 100;
std::optional<std::u16string> AskForText(HWND owner, std::u16string_view title, std::u16string_view prompt,
                                         std::u16string_view proposal);

}  // namespace qimtra
