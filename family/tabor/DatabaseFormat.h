// What every reader and writer of the database file shares, whatever XML
// parser the platform has: white space, text fields, the list of numeric
// fields, the file's text as this library writes it, and how messages name a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tabor {

// A file name as the library's messages show it: in double quotes.
std::string Quoted(std::string_view path);

// The text without XML white space at either end.
std::string_view Trimmed(std::string_view text);

// A text field from the file's UTF-8 (a decoded U+0000 becomes U+FFFD: no XML
// file can hold a terminator inside a text).
std::u16string TextOf(std::string_view utf8);

// What an XML parser would take without a trace: a character reference to U+0000
// ends a text where it stands, and so does a NUL byte. True when the file's bytes
// hold one, with its offset and what it is.
bool FindHiddenTerminator(std::string_view bytes, size_t* offset, std::string* what);

// The numeric fields of a <numbers> element: one "index: value" entry per
// field, separated by white space, indexes counting from 0 in order, appended
// to *numbers. On a fault returns false with the byte offset of the entry in
// `text` and what is wrong.
bool ParseNumberList(std::string_view text, std::vector<double>* numbers, size_t* faultOffset, std::string* what);

}  // namespace tabor
