// The math library's number texts on arbitrary text: reading never fails
// harshly, a number read formats to a text that reads back to the same value at
// four significant digits (and formats the same again), and the formatter
// honours every capacity.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "family/quorvis/Quorvis.h"
#include "platform/LocaleFormat.h"
#include "platform/Text.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/reliability/GuardedBuffer.h"

namespace {

// Byte 0: bit 0 chooses raw UTF-16 units (little-endian pairs) or UTF-8; bytes
// 1 and 2 give the formatter's capacity (a signed 16-bit number); the rest is
// the text.
struct Input {
    std::u16string text;
    int32_t capacity = 0;
};

Input Decode(const uint8_t* data, size_t size)
{
    Input input;
    if (size < 3)
        return input;
    input.capacity = static_cast<int16_t>(static_cast<uint16_t>(data[1] | (data[2] << 8)));
    const uint8_t* text = data + 3;
    const size_t length = size - 3;
    if (data[0] & 1) {
        for (size_t k = 0; k + 1 < length; k += 2)
            input.text.push_back(static_cast<char16_t>(text[k] | (text[k + 1] << 8)));
    } else {
        input.text = platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(text), length));
    }
    return input;
}

bool SameBits(double a, double b)
{
    if (std::isnan(a) && std::isnan(b))
        return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Input input = Decode(data, size);
    double value = 0;
    const bool read = quorvis::ParseQimNumber(input.text, &value);
    QIM_FUZZ_CHECK(read || std::isnan(value), "bad text must give NaN");

    // The exported reader stops at the first zero unit.
    const std::u16string terminated = input.text.substr(0, input.text.find(u'\0'));
    double prefixValue = 0;
    quorvis::ParseQimNumber(terminated, &prefixValue);
    const double exported = quorvis::StrQimToFloat(terminated.c_str());
    QIM_FUZZ_CHECK(terminated.size() >= 4096 || SameBits(exported, prefixValue),
                   "StrQimToFloat and ParseQimNumber disagree");

    const std::u16string shown = quorvis::FormatQimNumber(value, u'.');
    QIM_FUZZ_CHECK(!shown.empty(), "a value formats to an empty text");
    double back = 0;
    QIM_FUZZ_CHECK(quorvis::ParseQimNumber(shown, &back), "a formatted value does not read back");
    QIM_FUZZ_CHECK(quorvis::FormatQimNumber(back, u'.') == shown, "formatting is not stable");
    if (std::isfinite(value) && std::fabs(value) >= DBL_MIN) {
        // Four significant digits: within half a unit of the fourth digit.
        QIM_FUZZ_CHECK(std::fabs(back - value) <= 5.0e-4 * std::fabs(value) * (1 + 1e-9),
                       "a formatted value reads back too far from the value");
    } else if (std::isinf(value)) {
        QIM_FUZZ_CHECK(back == value, "an infinity does not read back");
    }

    // The formatter under the capacity of the input: the whole text or nothing.
    const size_t units = input.capacity > 0 ? static_cast<size_t>(input.capacity) : 0;
    qimtest::GuardedBuffer buffer(units);
    const std::u16string before = buffer.Units();
    quorvis::FloatToStrQim(value, buffer.data(), input.capacity);
    QIM_FUZZ_CHECK(buffer.CanariesIntact(), "FloatToStrQim wrote outside the buffer");
    if (input.capacity <= 0) {
        QIM_FUZZ_CHECK(buffer.Units() == before, "FloatToStrQim wrote into a buffer of no capacity");
    } else {
        bool hasEnd = false;
        const std::u16string written = buffer.Text(&hasEnd);
        QIM_FUZZ_CHECK(hasEnd, "FloatToStrQim left no terminator");
        const std::u16string whole = quorvis::FormatQimNumber(value, platform::DecimalSeparator());
        QIM_FUZZ_CHECK(written == whole || written.empty(), "FloatToStrQim cut the number text");
        QIM_FUZZ_CHECK(written.empty() == (whole.size() >= units), "FloatToStrQim left out a text that fits");
    }
    return 0;
}
