/*
 * Converts text between UTF-8 and UTF-16, and moves UTF-16 text in and out of buffers of fixed
 * size. The conversions never fail: what is malformed becomes U+FFFD. Two kinds of buffer are
 * served: fields, which are padded with zeros and may be full without a terminator, and
 * BoundedText, which keeps one unit for the terminator and cuts what does not fit. The escaping of
 * control characters works on UTF-16, and its UTF-8 form converts there and back.
 */
#include "platform/Text.h"

#include <algorithm>

namespace platform {

std::u16string FromUtf8(std::string_view text)
{
    std::u16string out;
    // Enough for any input: one to three bytes give at most one unit, and four give two.
    out.reserve(text.size());
    size_t k = 0;
    while (k < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        char32_t code = 0xFFFD;
        size_t extra = 0;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0) {
            code = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            code = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            code = c & 0x07;
            extra = 3;
        }
        ++k;
        // A stray continuation byte or a byte from F8 up starts no sequence and becomes one U+FFFD
        // by itself.
        bool valid = !(c >= 0x80 && extra == 0);
        for (size_t e = 0; e < extra; ++e, ++k) {
            // The byte that breaks a sequence is not consumed but read again as a start: C3 41
            // gives U+FFFD and then "A".
            if (k >= text.size() || (static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (static_cast<unsigned char>(text[k]) & 0x3F);
        }
        // Over-long forms (such as C0 80 for U+0000) are invalid, as are surrogates.
        static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (!valid || code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        if (code >= 0x10000) {
            // U+1F600 leaves F600 here, whose upper and lower ten bits give D83D DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t k = 0; k < text.size(); ++k) {
        char32_t code = text[k];
        if (code >= 0xD800 && code <= 0xDBFF && k + 1 < text.size() && text[k + 1] >= 0xDC00 &&
            text[k + 1] <= 0xDFFF) {
            // The reverse of the split in FromUtf8: D83D DE00 gives 1F600. A surrogate without its
            // partner falls to the next branch and is written as EF BF BD.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[k + 1] - 0xDC00);
            ++k;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

// Only a semicolon completes an item: "a;b;c" gives "a" and "b", with "c" as the tail. Empty items
// are kept. The items are copies, but the tail points into `list` and lives no longer than its
// text.
std::vector<std::u16string> TerminatedItems(std::u16string_view list, std::u16string_view* tail)
{
    std::vector<std::u16string> items;
    size_t start = 0;
    for (size_t end = list.find(u';'); end != std::u16string_view::npos; end = list.find(u';', start)) {
        items.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    if (tail != nullptr)
        *tail = list.substr(start);
    return items;
}

size_t BoundedLength(const char16_t* text, size_t limit)
{
    if (text == nullptr)
        return 0;
    size_t n = 0;
    // The limit is tested first, so a field without a terminator is not read past its end.
    while (n < limit && text[n] != 0)
        ++n;
    return n;
}

std::u16string_view FieldText(const char16_t* field, size_t limit)
{
    return std::u16string_view(field, BoundedLength(field, limit));
}

// A text of `limit` units or more fills the field and leaves no terminator, which FieldText allows
// for. The rest of a shorter one is zeroed, so nothing of the old content remains.
void SetFieldText(char16_t* field, size_t limit, std::u16string_view text)
{
    const size_t n = std::min(limit, text.size());
    std::copy_n(text.data(), n, field);
    std::fill(field + n, field + limit, u'\0');
}

BoundedText::BoundedText(char16_t* buffer, int64_t capacity, int64_t length)
    : buffer_(buffer), capacity_(capacity), length_(length)
{
}

BoundedText::BoundedText(char16_t* buffer, int64_t capacity) : BoundedText(buffer, capacity, 0)
{
    if (Writable())
        buffer_[0] = u'\0';
}

// Takes up the text already in the buffer, where the public two-argument constructor would empty
// it.
BoundedText BoundedText::Continue(char16_t* buffer, int64_t capacity)
{
    if (buffer == nullptr || capacity <= 0)
        return BoundedText(buffer, capacity, 0);
    const auto length = static_cast<int64_t>(BoundedLength(buffer, static_cast<size_t>(capacity)));
    BoundedText text(buffer, capacity, length);
    if (length >= capacity - 1) {
        // The text already fills the capacity: nothing may be added or changed.
        text.length_ = capacity - 1;
        // Without the seal, Append would write its terminator over the last unit of a buffer that
        // is full and has none.
        text.sealed_ = true;
    }
    return text;
}

bool BoundedText::Append(std::u16string_view text)
{
    if (!Writable() || sealed_)
        return text.empty();
    // With capacity 8 and length 5 there is room for 2: appending "abc" stores "ab", puts the
    // terminator at index 7 and returns false.
    const int64_t room = capacity_ - 1 - length_;
    const int64_t n = std::max<int64_t>(0, std::min<int64_t>(room, static_cast<int64_t>(text.size())));
    std::copy_n(text.data(), n, buffer_ + length_);
    length_ += n;
    buffer_[length_] = u'\0';
    return n == static_cast<int64_t>(text.size());
}

// Append's answer is dropped, so a cut text is not reported as such: "abcdef" in a capacity of 4
// is stored as "abc".
int64_t CopyBounded(char16_t* buffer, int64_t capacity, std::u16string_view text)
{
    BoundedText out(buffer, capacity);
    out.Append(text);
    return out.Length();
}

std::u16string EscapeControls(std::u16string_view text)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        // Besides the two control ranges and DEL, the line and paragraph separators count, since
        // they too can break a line.
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
        if (!control) {
            out += c;
            continue;
        }
        switch (c) {
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        case u'\t': out += u"\\t"; break;
        default:
            if (c <= 0xFF) {
                out += u"\\x";
            } else {
                out += u"\\u";
                out += kHex[(c >> 12) & 0xF];
                out += kHex[(c >> 8) & 0xF];
            }
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

// Controls from 80 to 9F take two bytes in UTF-8, so a test byte by byte would not recognise them.
std::string EscapeControls(std::string_view utf8)
{
    return ToUtf8(EscapeControls(FromUtf8(utf8)));
}

}  // namespace platform
