/*
 * Turns the text of a database file into values and back, and words the faults found on the way,
 * without touching the XML tree itself. While a file is loaded, FindHiddenTerminator scans the raw
 * bytes before the XML parser rewrites them; the fault functions and ParseNumberList then judge
 * what the parser hands over. A fault is kept in FileFault as a byte offset and becomes a line and
 * column only in Describe, which needs the original bytes for that. SerializeDatabase writes the
 * same layout that these checks accept, so a change to one side needs the matching change to the
 * other.
 */
#include "family/tabor/DatabaseFormat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "family/tabor/Database.h"
#include "family/tabor/SaveSteps.h"
#include "platform/Text.h"

namespace tabor {
namespace {

// XML white space, looked up: the number reader tests every character of a file.
constexpr std::array<bool, 256> kSpace = [] {
    std::array<bool, 256> table{};
    table[' '] = table['\t'] = table['\n'] = table['\r'] = true;
    return table;
}();

// The cast matters where char is signed: a UTF-8 byte above 0x7F would otherwise index before the
// table.
bool IsSpace(char c)
{
    return kSpace[static_cast<unsigned char>(c)];
}

// Works byte by byte on the UTF-8 form, which cannot split a character, since the bytes of a
// multi-byte sequence are all above 0x7F. Quotes stay as they are, so the result suits element
// text but not an attribute value.
void AppendEscaped(std::string& out, std::u16string_view text)
{
    for (const char c : platform::ToUtf8(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        // A literal carriage return would come back as a line feed.
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
}

}  // namespace

std::string Quoted(std::string_view path)
{
    return "\"" + std::string(path) + "\"";
}

std::string AttributeFault(const std::string& where, std::string_view element, std::string_view attribute)
{
    return where + "attribute " + Quoted(attribute) + " on <" + std::string(element) + "> is not part of the layout";
}

std::string OtherNodeFault(const std::string& where, OtherNode node, std::string_view target)
{
    switch (node) {
    case OtherNode::Instruction:
        return where + "processing instruction <?" + std::string(target) + "?> is not part of the layout";
    case OtherNode::Doctype:
        return where + "a DOCTYPE is not part of the layout";
    case OtherNode::Declaration:
        // Leaves the switch for the return below, so every path out of the function yields a text.
        break;
    }
    return where + "an XML declaration may only begin the file";
}

// An empty result means no fault. The encoding is compared without regard to case, so "utf-8" and
// "UTF-8" both pass; the values of version and standalone are not looked at.
std::string DeclarationFault(std::string_view name, std::string_view value)
{
    std::string lower(value);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "encoding" && lower != "utf-8")
        return "the file declares the encoding " + Quoted(value) + "; this library reads and writes UTF-8";
    if (name != "version" && name != "encoding" && name != "standalone")
        return "attribute " + Quoted(name) + " of the XML declaration is not part of the layout";
    return {};
}

std::string RootFault(std::string_view name, std::optional<std::string_view> version)
{
    if (name != "database")
        return "the root element is <" + std::string(name) + ">, not <database>";
    if (!version)
        return "the <database> element has no version attribute";
    // Compared as text after trimming: " 1 " passes for version 1, "01" does not.
    if (Trimmed(*version) != std::to_string(kFileVersion))
        return "unknown file version " + Quoted(*version) + "; this library reads version " +
               std::to_string(kFileVersion);
    return {};
}

std::string StrayTextFault(const std::string& where)
{
    return where.empty() ? "unexpected text between records" : where + "unexpected text between the elements of a record";
}

// The result is a view into the caller's text and lives no longer than it; text of nothing but
// white space gives an empty view.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::u16string TextOf(std::string_view utf8)
{
    std::u16string text = platform::FromUtf8(utf8);
    // One unit replaces one unit, so the length stays the same and the result holds no U+0000 that
    // would end it early for a reader of terminated strings.
    std::replace(text.begin(), text.end(), u'\0', u'\xFFFD');
    return text;
}

// Must see the bytes before the parser does: node values come back as terminated strings, so a
// U+0000 in one would silently cut off the rest. True means that one was found. A raw NUL is
// reported ahead of a character reference, even one that stands earlier.
bool FindHiddenTerminator(std::string_view text, size_t* offset, std::string* what)
{
    const size_t size = text.size();
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        *offset = nul;
        *what = "a NUL byte, which no text of the file may hold";
        return true;
    }
    for (size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 2)) {
        size_t p = at + 2;
        const bool hex = p < size && (text[p] == 'x' || text[p] == 'X');
        if (hex)
            ++p;
        const size_t digits = p;
        while (p < size && text[p] == '0')
            ++p;
        // At least one zero and nothing but zeros up to the semicolon: "&#0;" and "&#x00;" match,
        // while "&#10;" stops at the 1 and "&#;" has no digit.
        if (p > digits && p < size && text[p] == ';') {
            *offset = at;
            *what = "a character reference to U+0000, which no text of the file may hold";
            return true;
        }
    }
    return false;
}

// Reads "index: value" entries separated by white space. The next index expected is the current
// size of *numbers, so the vector must come in empty for a list that starts at 0. "0: 1.5 1: -2"
// gives 1.5 and -2; "0: 1 2: 3" fails at offset 5, because index 2 stands where 1 was expected.
// Blank text is a valid empty list. After a fault, the numbers read before it remain in the
// vector.
bool ParseNumberList(std::string_view text, std::vector<double>* numbers, size_t* faultOffset, std::string* what)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    while (true) {
        while (p != end && IsSpace(*p))
            ++p;
        if (p == end)
            return true;
        const char* const entry = p;
        auto fail = [&](const std::string& why) {
            *faultOffset = static_cast<size_t>(entry - begin);
            *what = why;
            return false;
        };
        auto token = [end](const char* from) {
            const char* to = from;
            while (to != end && !IsSpace(*to))
                ++to;
            return std::string(from, to);
        };
        const size_t expected = numbers->size();
        size_t index = 0;
        const char* const digits = p;
        // Nine digits at most, so the index cannot overflow; a tenth digit then fails the test for
        // the colon.
        while (p != end && *p >= '0' && *p <= '9' && p - digits < 9)
            index = index * 10 + static_cast<size_t>(*p++ - '0');
        if (p == digits || p == end || *p != ':')
            return fail("expected \"" + std::to_string(expected) + ": value\", found \"" + token(entry) + "\"");
        if (index != expected)
            return fail("field index " + std::to_string(index) + " where " + std::to_string(expected) +
                        " was expected");
        ++p;
        // Only blanks and tabs are skipped, so a value must stand on the same line as its index.
        while (p != end && (*p == ' ' || *p == '\t'))
            ++p;
        // A person may write an explicit plus sign; from_chars takes only a minus.
        const char* const value = p;
        const char* digitsStart = p;
        // The plus sign is kept when a minus follows, so that from_chars refuses "+-5" instead of
        // reading it as -5.
        if (digitsStart != end && *digitsStart == '+' && digitsStart + 1 != end && digitsStart[1] != '-')
            ++digitsStart;
        double number = 0;
        const auto parsed = std::from_chars(digitsStart, end, number);
        // The number must reach the end of the text or white space, so "1,5" and "2x" are refused
        // whole rather than read as 1 and 2. A value outside the range of double is refused here
        // too.
        if (parsed.ec != std::errc() || parsed.ptr == digitsStart || (parsed.ptr != end && !IsSpace(*parsed.ptr)))
            return fail("field " + std::to_string(index) + ": \"" + token(value) + "\" is not a number");
        numbers->push_back(number);
        p = parsed.ptr;
    }
}

size_t Database::FieldCount() const
{
    size_t count = 0;
    for (const Record& record : records)
        count = std::max(count, record.numbers.size());
    return count;
}

TextPosition PositionOf(std::string_view text, size_t offset)
{
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    TextPosition where;
    where.line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
    const size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    // Columns count characters: UTF-8 continuation bytes do not start one.
    size_t column = 1;
    for (size_t k = lineStart; k < offset; ++k)
        if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80)
            ++column;
    where.column = column;
    return where;
}

// Returns false in every case, so that a check can record its fault and fail in one return
// statement.
bool FileFault::FailAt(size_t offset, const std::string& what)
{
    offset_ = offset;
    what_ = what;
    return false;
}

bool FileFault::FailInText(size_t textOffset, std::string_view text, size_t offset, const std::string& what)
{
    // Kept apart from the byte offset because it counts within the decoded text, whose bytes need
    // not match those of the file.
    inText_ = PositionOf(text, offset);
    return FailAt(textOffset, what);
}

std::string FileFault::Describe(std::string_view original, std::string_view label) const
{
    TextPosition where = PositionOf(original, offset_);
    if (inText_.line > 1) {
        where.line += inText_.line - 1;
        where.column = inText_.column;
    } else {
        where.column += inText_.column - 1;
    }
    return Quoted(label) + " line " + std::to_string(where.line) + ", column " + std::to_string(where.column) +
           ": " + what_;
}

std::string SerializeDatabase(const Database& database)
{
    std::string out;
    // An estimate that saves regrowth, not a limit: two records of ten fields reserve 64 + 2 *
    // (100 + 320) = 904 bytes.
    out.reserve(64 + database.records.size() * (100 + database.FieldCount() * 32));
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<database version=\"" + std::to_string(kFileVersion) + "\">\n";
    // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of
    // room and its error code needs no test.
    char number[64];
    for (const Record& record : database.records) {
        out += "  <record>\n    <name>";
        AppendEscaped(out, record.name);
        out += "</name>\n    <text>";
        AppendEscaped(out, record.text);
        out += "</text>\n    <numbers>\n";
        for (size_t k = 0; k < record.numbers.size(); ++k) {
            out += "      ";
            // ParseNumberList insists on these indices running from 0 without a gap.
            out += std::to_string(k);
            out += ": ";
            const auto written = std::to_chars(number, number + sizeof number, record.numbers[k]);
            out.append(number, written.ptr);
            out += '\n';
        }
        out += "    </numbers>\n  </record>\n";
    }
    out += "</database>\n";
    return out;
}

bool SaveDatabase(const std::string& path, const Database& database, SaveSteps& steps, std::string* error,
                  LoadedFile* origin)
{
    // The whole text is built in memory before WriteFileAtomically is called.
    return WriteFileAtomically(path, SerializeDatabase(database), steps, error, origin);
}

}  // namespace tabor
