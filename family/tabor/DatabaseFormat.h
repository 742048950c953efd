// What every reader and writer of the database file shares, whatever XML
// parser the platform has: white space, text fields, the list of numeric
// fields, the file's text as this library writes it, and how messages name a file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "family/tabor/Database.h"

namespace tabor {

// A file name as the library's messages show it: in double quotes.
std::string Quoted(std::string_view path);

// The first fault met while reading a file, kept as its byte offset in the file
// (and, inside a text that was decoded first, its position within that text) and
// placed in lines and columns only when it is described. Each reader adds how it
// fails at its own parser's nodes.
class FileFault {
public:
    bool FailAt(size_t offset, const std::string& what);
    // A fault `offset` bytes into the decoded `text`, which begins at byte `textOffset`.
    bool FailInText(size_t textOffset, std::string_view text, size_t offset, const std::string& what);
    // "\"label\" line L, column C: what", placed in the file's untouched text `original`.
    std::string Describe(std::string_view original, std::string_view label) const;

private:
    size_t offset_ = 0;
    TextPosition inText_;
    std::string what_;
};

// The layout's rules and their wording, the same for every reader: a reader finds
// what it met among its parser's nodes and places the fault there. Each returns the
// fault, or an empty text where the layout allows what was met. `where` is
// "record N: " inside a record and empty outside.
//
// An attribute on an element below the root, or one besides the version on the
// root: the layout holds none, so a save would drop it.
std::string AttributeFault(const std::string& where, std::string_view element, std::string_view attribute);
// Nodes other than elements and text, which a save would drop as well: white space
// and comments are all that may stand between elements.
enum class OtherNode { Instruction, Doctype, Declaration };
std::string OtherNodeFault(const std::string& where, OtherNode node, std::string_view target);
// A pseudo-attribute of the XML declaration. The file is read and written as UTF-8,
// so a declaration of another encoding would not survive a save.
std::string DeclarationFault(std::string_view name, std::string_view value);
// The root element's name and its version attribute (none: nullopt).
std::string RootFault(std::string_view name, std::optional<std::string_view> version);
// Text besides white space between the elements of a record, or between records.
std::string StrayTextFault(const std::string& where);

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
