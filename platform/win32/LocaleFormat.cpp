// Number, date and time conventions of the user's locale on Windows.
#include "platform/LocaleFormat.h"

#include <windows.h>

namespace platform {

namespace {

SYSTEMTIME LocalTime(std::time_t when)
{
    // time_t counts seconds from 1970; FILETIME counts 100 ns from 1601.
    const ULONGLONG ticks = (static_cast<ULONGLONG>(when) + 11644473600ull) * 10000000ull;
    // FILETIME takes the 64-bit count as two halves; the first cast keeps the low 32 bits.
    FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    FILETIME local{};
    SYSTEMTIME parts{};
    // A time that cannot be converted is replaced by the current local time.
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &parts))
        GetLocalTime(&parts);
    return parts;
}

// A reported length of 0 means failure and 1 an empty text, so both give an empty string. The cast
// relies on wchar_t having 16 bits on Windows.
std::u16string Wide(const wchar_t* text, int length)
{
    // The reported length counts the terminator.
    return length > 1 ? std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length - 1))
                      : std::u16string();
}

}  // namespace

char16_t DecimalSeparator()
{
    wchar_t separator[8] = {};
    // A length of 1 is the terminator alone, 0 a failure; a longer separator is cut to its first
    // unit.
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) <= 1)
        return u'.';
    return static_cast<char16_t>(separator[0]);
}

std::u16string FormatDate(std::time_t when)
{
    const SYSTEMTIME parts = LocalTime(when);
    wchar_t text[128];
    return Wide(text, GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &parts, nullptr, text, 128, nullptr));
}

std::u16string FormatTime(std::time_t when)
{
    const SYSTEMTIME parts = LocalTime(when);
    wchar_t text[128];
    return Wide(text, GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &parts, nullptr, text, 128));
}

}  // namespace platform
