// Number, date and time conventions of the process's current locale.
#pragma once

#include <charconv>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

char16_t DecimalSeparator();

// The one way numbers are written with the locale's separator: the text of
// std::to_chars (the shortest that reads back without `precision`, else that
// many digits in `format`) with the decimal separator in place of '.'. Empty
// when to_chars fails.
std::u16string LocalNumber(double value, std::chars_format format = std::chars_format::general,
                           std::optional<int> precision = std::nullopt);
// An ASCII number text with the locale's separator in place of '.'.
std::u16string WithLocalSeparator(std::string_view text);
std::u16string FormatDate(std::time_t when);
std::u16string FormatTime(std::time_t when);

}  // namespace platform
