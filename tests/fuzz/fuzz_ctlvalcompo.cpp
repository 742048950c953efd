// CtlValCompo on random value lists and random capacities. The buffer holds
// exactly `Size` units between canaries; the list may lack its terminator. The
// result must be the typed list corrected by the rules below (worked out here
// on their own), cut to Size - 1 units, and correcting it again changes nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "contract/PluginExports.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/reliability/GuardedBuffer.h"

namespace {

bool ValidPins(const std::u16string& pins)
{
    if (pins.size() != 4)
        return false;
    for (char16_t letter : {u'E', u'B', u'C', u'S'}) {
        int count = 0;
        for (char16_t c : pins)
            if (c == letter || c == letter + (u'a' - u'A'))
                ++count;
        if (count != 1)
            return false;
    }
    return true;
}

bool ValidTolerance(const std::u16string& text)
{
    size_t k = text.empty() || (text[0] != u'+' && text[0] != u'-') ? 0 : 1;
    // More than 32 digits are not read (the library's limit; a host field holds 16).
    if (k == text.size() || text.size() - k > 32)
        return false;
    // Leading zeros do not count; a value of more than three digits is above 100.
    while (k + 1 < text.size() && text[k] == u'0')
        ++k;
    int value = 0;
    for (size_t digits = 0; k < text.size(); ++k, ++digits) {
        if (text[k] < u'0' || text[k] > u'9' || digits >= 3)
            return false;
        value = value * 10 + (text[k] - u'0');
    }
    return text[0] == u'-' ? value == 0 : value <= 100;
}

std::u16string Corrected(const std::u16string& typed)
{
    std::vector<std::u16string> values;
    size_t start = 0;
    for (size_t end; (end = typed.find(u';', start)) != std::u16string::npos; start = end + 1)
        values.push_back(typed.substr(start, end - start));
    if (values.size() < 6 && start < typed.size())
        values.push_back(typed.substr(start));
    while (values.size() < 6)
        values.push_back(values.empty() ? u"EBCS" : u"0");
    if (!ValidPins(values[0]))
        values[0] = u"EBCS";
    for (size_t v = 1; v < 6; ++v)
        if (!ValidTolerance(values[v]))
            values[v] = u"0";
    std::u16string out;
    for (const std::u16string& value : values)
        out += value + u";";
    return out;
}

}  // namespace

// Bytes 0 to 3: Size (little-endian, signed; positive values are brought into
// 1..4096); byte 4: language; the rest: UTF-16 units of the typed text, or, for
// an odd byte, a unit taken from a small alphabet so that lists form quickly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    int32_t raw = 0;
    for (int k = 0; k < 4; ++k)
        raw |= static_cast<int32_t>(static_cast<uint32_t>(data[k]) << (8 * k));
    const int32_t capacity = raw > 0 ? 1 + (raw - 1) % 4096 : raw;
    const uint16_t language = data[4];
    static constexpr char16_t kAlphabet[] = u"EBCSebcs;;;0123456789+-x \0";
    std::u16string typed;
    for (size_t k = 5; k < size; ++k) {
        if (data[k] & 1 || k + 1 == size) {
            typed.push_back(kAlphabet[(data[k] >> 1) % (sizeof kAlphabet / sizeof kAlphabet[0])]);
        } else {
            typed.push_back(static_cast<char16_t>(data[k + 1] << 8 | data[k]));
            ++k;
        }
    }

    const size_t units = capacity > 0 ? static_cast<size_t>(capacity) : 0;
    qimtest::GuardedBuffer buffer(units, typed);
    const std::u16string before = buffer.Units();
    CtlValCompo(buffer.data(), capacity, 0, language);
    QIM_FUZZ_CHECK(buffer.CanariesIntact(), "CtlValCompo wrote outside the buffer");
    if (capacity <= 0) {
        QIM_FUZZ_CHECK(buffer.Units() == before, "CtlValCompo wrote into a buffer of no capacity");
        return 0;
    }
    bool terminated = false;
    const std::u16string result = buffer.Text(&terminated);
    QIM_FUZZ_CHECK(terminated, "CtlValCompo left no terminator");
    const std::u16string seen = before.substr(0, before.find(u'\0'));
    const std::u16string expected = Corrected(seen).substr(0, units - 1);
    QIM_FUZZ_CHECK(result == expected, "CtlValCompo corrected the list otherwise");

    if (result.size() + 1 < units) {
        // A whole list corrected again stays as it is.
        qimtest::GuardedBuffer again(units, result + u'\0');
        CtlValCompo(again.data(), capacity, 0, language);
        bool end = false;
        QIM_FUZZ_CHECK(again.Text(&end) == result && end, "correcting a corrected list changed it");
    }
    return 0;
}
