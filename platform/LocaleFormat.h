// Number, date and time conventions of the process's current locale.
#pragma once

#include <ctime>
#include <string>

namespace platform {

char16_t DecimalSeparator();
std::u16string FormatDate(std::time_t when);
std::u16string FormatTime(std::time_t when);

}  // namespace platform
