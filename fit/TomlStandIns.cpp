#include "fit/TomlStandIns.h"

#include <optional>

namespace qimfit {
namespace {

struct Span {
    char32_t first, last;
};
constexpr Span kFaulty[] = {{0x00A1, 0x0499}, {0x2C5E, 0x2FFF}, {0x3001, 0x3057}, {0xFB26, 0xFEFE}};
constexpr char32_t kFirstStandIn = 0xE000;

constexpr char32_t StandInCount()
{
    char32_t n = 0;
    for (const Span& s : kFaulty)
        n += s.last - s.first + 1;
    return n;
}

bool IsStandIn(char32_t c) { return c >= kFirstStandIn && c < kFirstStandIn + StandInCount(); }

std::optional<char32_t> StandInFor(char32_t c)
{
    char32_t offset = 0;
    for (const Span& s : kFaulty) {
        if (c >= s.first && c <= s.last)
            return kFirstStandIn + offset + (c - s.first);
        // Skips the numbers of the ranges before: U+3001 gets 1017 + 930 = 1947, so U+E79B.
        offset += s.last - s.first + 1;
    }
    return std::nullopt;
}

char32_t OriginalOf(char32_t standIn)
{
    // Callers check IsStandIn first; the offset then falls in one of the ranges.
    char32_t offset = standIn - kFirstStandIn;
    for (const Span& s : kFaulty) {
        const char32_t size = s.last - s.first + 1;
        if (offset < size)
            return s.first + offset;
        offset -= size;
    }
    return standIn;
}

// The code point of a well-formed UTF-8 sequence at the start of `text` and
// its length; a length of 0 for anything else (left to the parser to refuse).
char32_t Decode(std::string_view text, size_t* length)
{
    // Reads through unsigned char, since a signed char would break the comparisons below. The text
    // must not be empty.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(0);
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    *length = 0;
    if (n == 0 || n > text.size())
        return 0;
    char32_t code = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(k) & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C1 BF would give 0x7F, below 0x80), surrogates and values past
    // Unicode's end.
    if (code < kSmallest[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    *length = n;
    return code;
}

void Encode(char32_t c, std::string* out)
{
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | (c >> 6));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += static_cast<char>(0xE0 | (c >> 12));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (c >> 18));
        *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Copies `text` with each well-formed code point passed through `map`; stops
// (false) at the first one `refuse` rejects, with its line and column.
template <class Map, class Refuse>
bool Translate(std::string_view text, std::string* out, Map map, Refuse refuse, int* line, int* column)
{
    out->clear();
    out->reserve(text.size() + text.size() / 2);
    int atLine = 1, atColumn = 1;
    for (size_t k = 0; k < text.size();) {
        size_t length = 0;
        const char32_t c = Decode(text.substr(k), &length);
        if (length == 0) {  // not UTF-8: as it is
            *out += text[k++];
            ++atColumn;
            continue;
        }
        // Tested before mapping, so it sees the input's own character; on refusal, out keeps the
        // part already copied.
        if (refuse(c)) {
            *line = atLine;
            *column = atColumn;
            return false;
        }
        Encode(map(c), out);
        k += length;
        if (c == U'\n') {
            ++atLine;
            atColumn = 1;
        } else {
            ++atColumn;
        }
    }
    return true;
}

}  // namespace

bool WithStandIns(std::string_view text, std::string* out, int* line, int* column)
{
    return Translate(
        text, out, [](char32_t c) { return StandInFor(c).value_or(c); }, IsStandIn, line, column);
}

std::string WithoutStandIns(std::string_view text)
{
    std::string out;
    int line = 0, column = 0;
    // Nothing is refused here, so the result and position are not needed.
    Translate(
        text, &out, [](char32_t c) { return IsStandIn(c) ? OriginalOf(c) : c; }, [](char32_t) { return false; },
        &line, &column);
    return out;
}

}  // namespace qimfit
