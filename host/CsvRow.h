// One row of qimhost's CSV files: numbers as printf's "%.9g" writes them,
// comma-separated, ending in a newline, formatted with std::to_chars (which
// the standard defines as printf's conversion in the C locale, without
// printf's format parsing, locale lookup and multi-precision digit loop).
#pragma once

#include <charconv>
#include <cstddef>
#include <string_view>

namespace qimhost {

class CsvRow {
public:
    CsvRow& operator<<(double value)
    {
        if (size_ != 0)
            text_[size_++] = ',';
        size_ = static_cast<size_t>(
            std::to_chars(text_ + size_, text_ + sizeof text_ - 1, value, std::chars_format::general, 9).ptr - text_);
        return *this;
    }
    // The row with its newline.
    std::string_view Line()
    {
        text_[size_] = '\n';
        return {text_, size_ + 1};
    }

private:
    // At most 15 characters per number ("-1.23456789e-308"), a comma each.
    char text_[16 * 8 + 1];
    size_t size_ = 0;
};

}  // namespace qimhost
