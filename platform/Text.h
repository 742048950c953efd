// UTF-16 text across the boundary: conversions and caller buffers of a given
// capacity in characters, terminator included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::u16string FromUtf8(std::string_view text);
std::string ToUtf8(std::u16string_view text);

// The items of a ";"-terminated list (the plug-in's listings and value
// texts), each without its terminator. Text after the last ";" is no item;
// `tail`, when given, receives it.
std::vector<std::u16string> TerminatedItems(std::u16string_view list, std::u16string_view* tail = nullptr);

// A stored text as it is shown on one line: every control character (C0, DEL,
// C1) and the line and paragraph separators escaped ("\n", "\r", "\t",
// "\x1B", "\u2028"), so that a name can never break a listing's line or
// drive a terminal. Every other character, a backslash too, stays as it is.
std::u16string EscapeControls(std::u16string_view text);
std::string EscapeControls(std::string_view utf8);

// Length of a zero-terminated text, reading at most `limit` units.
size_t BoundedLength(const char16_t* text, size_t limit);
// The text of a fixed field of `limit` units (a full field has no terminator).
std::u16string_view FieldText(const char16_t* field, size_t limit);
// Writes `text` into a fixed field, the remaining units set to 0, cut to the field.
void SetFieldText(char16_t* field, size_t limit, std::u16string_view text);

// Appends text to a caller's buffer without ever writing more than capacity - 1
// characters plus the terminator; a null buffer or a capacity of 0 or below is
// never written.
class BoundedText {
public:
    // Starts an empty text (the buffer gets a terminator at once).
    BoundedText(char16_t* buffer, int64_t capacity);
    // Continues after the text already in the buffer.
    static BoundedText Continue(char16_t* buffer, int64_t capacity);

    // Appends what fits; false when something had to be cut.
    bool Append(std::u16string_view text);
    int64_t Length() const { return length_; }
    bool Writable() const { return buffer_ != nullptr && capacity_ > 0; }

private:
    BoundedText(char16_t* buffer, int64_t capacity, int64_t length);
    char16_t* buffer_;
    int64_t capacity_;
    int64_t length_;
    bool sealed_ = false;  // existing text already fills the capacity: never touched
};

// Copies text into a buffer of `capacity` characters; returns the length written.
int64_t CopyBounded(char16_t* buffer, int64_t capacity, std::u16string_view text);

}  // namespace platform
