/*
 * Has FormatMessageW allocate the text, copies it out as UTF-8, frees it and trims the end.
 */
#include "platform/win32/SystemMessage.h"

#include "platform/Text.h"

namespace platform::win32 {

std::string SystemMessage(DWORD code)
{
    wchar_t* text = nullptr;
    // IGNORE_INSERTS leaves placeholders such as %1 in the text, as no arguments are passed.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message =
        length > 0 ? ToUtf8(std::u16string_view(reinterpret_cast<char16_t*>(text), length)) : std::string();
    // LocalFree accepts the null that a failed call leaves.
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

}  // namespace platform::win32
