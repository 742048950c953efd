#include "family/tabor/Database.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include "family/tabor/SaveSteps.h"
#include "platform/Text.h"

namespace tabor {
namespace {

constexpr const char* kRootName = "database";
constexpr const char* kRecordName = "record";
constexpr const char* kNameName = "name";
constexpr const char* kTextName = "text";
constexpr const char* kNumbersName = "numbers";

// XML white space, looked up: the number reader tests every character of a file.
constexpr std::array<bool, 256> kSpace = [] {
    std::array<bool, 256> table{};
    table[' '] = table['\t'] = table['\n'] = table['\r'] = true;
    return table;
}();

bool IsSpace(char c)
{
    return kSpace[static_cast<unsigned char>(c)];
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The first fault met while reading a file. The parser rewrites its buffer in place,
// so the fault keeps its byte offset and is placed in lines and columns afterwards,
// in the untouched text.
class Checker {
public:
    bool Fail(const pugi::xml_node& node, const std::string& what) { return FailAt(OffsetOf(node), what); }

    bool FailAt(size_t offset, const std::string& what)
    {
        offset_ = offset;
        what_ = what;
        return false;
    }

    // A fault `offset` bytes into the (decoded) text of the text node `node`.
    bool FailInText(const pugi::xml_node& node, std::string_view text, size_t offset, const std::string& what)
    {
        inText_ = PositionOf(text, offset);
        return Fail(node, what);
    }

    std::string Describe(std::string_view original, std::string_view label) const
    {
        TextPosition where = PositionOf(original, offset_);
        if (inText_.line > 1) {
            where.line += inText_.line - 1;
            where.column = inText_.column;
        } else {
            where.column += inText_.column - 1;
        }
        return "\"" + std::string(label) + "\" line " + std::to_string(where.line) + ", column " +
               std::to_string(where.column) + ": " + what_;
    }

private:
    static size_t OffsetOf(const pugi::xml_node& node)
    {
        const ptrdiff_t offset = node.offset_debug();
        return offset >= 0 ? static_cast<size_t>(offset) : 0;
    }

    size_t offset_ = 0;
    TextPosition inText_;
    std::string what_;
};

// A text field from the file's UTF-8. An over-long encoding of U+0000 would decode to a
// terminator inside the text, which no XML file can hold; it becomes U+FFFD like any
// other malformed sequence.
std::u16string TextOf(std::string_view utf8)
{
    std::u16string text = platform::FromUtf8(utf8);
    std::replace(text.begin(), text.end(), u'\0', u'\xFFFD');
    return text;
}

// The text of an element: its one text child, or nothing. Returns false when the
// element holds anything else.
bool ElementText(const pugi::xml_node& element, pugi::xml_node* textNode, std::string_view* text)
{
    *textNode = pugi::xml_node();
    *text = {};
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if ((child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) || *textNode)
            return false;
        *textNode = child;
        *text = child.value();
    }
    return true;
}

// The numeric fields: one "index: value" entry per field, separated by white space,
// indexes counting from 0 in order.
bool ParseNumbers(const pugi::xml_node& textNode, std::string_view text, const std::string& where,
                  std::vector<double>* numbers, Checker& checker)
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
        auto fail = [&](const std::string& what) {
            return checker.FailInText(textNode, text, static_cast<size_t>(entry - begin), where + what);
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
        while (p != end && *p >= '0' && *p <= '9' && p - digits < 9)
            index = index * 10 + static_cast<size_t>(*p++ - '0');
        if (p == digits || p == end || *p != ':')
            return fail("expected \"" + std::to_string(expected) + ": value\", found \"" + token(entry) + "\"");
        if (index != expected)
            return fail("field index " + std::to_string(index) + " where " + std::to_string(expected) +
                        " was expected");
        ++p;
        while (p != end && (*p == ' ' || *p == '\t'))
            ++p;
        // A person may write an explicit plus sign; from_chars takes only a minus.
        const char* const value = p;
        const char* digitsStart = p;
        if (digitsStart != end && *digitsStart == '+' && digitsStart + 1 != end && digitsStart[1] != '-')
            ++digitsStart;
        double number = 0;
        const auto parsed = std::from_chars(digitsStart, end, number);
        if (parsed.ec != std::errc() || parsed.ptr == digitsStart || (parsed.ptr != end && !IsSpace(*parsed.ptr)))
            return fail("field " + std::to_string(index) + ": \"" + token(value) + "\" is not a number");
        numbers->push_back(number);
        p = parsed.ptr;
    }
}

bool ParseRecord(const pugi::xml_node& node, size_t number, size_t expectedFields, Record* record,
                 Checker& checker)
{
    const std::string where = "record " + std::to_string(number) + ": ";
    record->numbers.reserve(expectedFields);
    bool seen[3] = {false, false, false};
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            if ((child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) &&
                !Trimmed(child.value()).empty())
                return checker.Fail(child, where + "unexpected text between the elements of a record");
            continue;
        }
        const char* name = child.name();
        const int kind = std::strcmp(name, kNameName) == 0 ? 0
                         : std::strcmp(name, kTextName) == 0 ? 1
                         : std::strcmp(name, kNumbersName) == 0 ? 2
                                                                 : -1;
        if (kind < 0)
            return checker.Fail(child, where + "unknown element <" + name + ">");
        if (seen[kind])
            return checker.Fail(child, where + "second <" + name + "> element");
        seen[kind] = true;
        pugi::xml_node textNode;
        std::string_view text;
        if (!ElementText(child, &textNode, &text))
            return checker.Fail(child, where + "<" + name + "> may hold only text, without elements or comments");
        if (kind == 2) {
            if (!ParseNumbers(textNode, text, where, &record->numbers, checker))
                return false;
        } else {
            (kind == 0 ? record->name : record->text) = TextOf(text);
        }
    }
    return true;
}

}  // namespace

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

namespace {

// Parses a file's bytes in place (`data` is rewritten).
bool ParseInPlace(char* data, size_t size, Database* out, Checker& checker)
{
    pugi::xml_document document;
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
    const pugi::xml_parse_result parsed = document.load_buffer_inplace(data, size, options, pugi::encoding_utf8);
    if (!parsed)
        return checker.FailAt(static_cast<size_t>(std::max<ptrdiff_t>(parsed.offset, 0)), parsed.description());
    const pugi::xml_node root = document.document_element();
    // The parser accepts several top-level elements; a file has exactly one.
    for (pugi::xml_node node = root.next_sibling(); node; node = node.next_sibling())
        if (node.type() == pugi::node_element ||
            ((node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) && !Trimmed(node.value()).empty()))
            return checker.Fail(node, "content after the end of the <database> element");
    if (std::strcmp(root.name(), kRootName) != 0)
        return checker.Fail(root, "the root element is <" + std::string(root.name()) + ">, not <" + kRootName + ">");
    const pugi::xml_attribute version = root.attribute("version");
    if (!version)
        return checker.Fail(root, "the <database> element has no version attribute");
    if (Trimmed(version.value()) != std::to_string(kFileVersion))
        return checker.Fail(root, "unknown file version \"" + std::string(version.value()) +
                                      "\"; this library reads version " + std::to_string(kFileVersion));

    Database loaded;
    size_t expectedFields = 0;
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) {
            if ((node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) &&
                !Trimmed(node.value()).empty())
                return checker.Fail(node, "unexpected text between records");
            continue;
        }
        if (std::strcmp(node.name(), kRecordName) != 0)
            return checker.Fail(node, "unknown element <" + std::string(node.name()) + ">");
        Record& record = loaded.records.emplace_back();
        if (!ParseRecord(node, loaded.records.size(), expectedFields, &record, checker))
            return false;
        expectedFields = std::max(expectedFields, record.numbers.size());
    }
    *out = std::move(loaded);
    return true;
}

// A whole file in an uninitialised buffer (a large file is read once, not cleared first).
struct FileBytes {
    std::unique_ptr<char[]> data;
    size_t size = 0;
};

bool ReadWholeFile(const std::string& path, FileBytes* bytes, std::string* error)
{
    auto reason = [&](const char* what) {
        *error = std::string(what) + " \"" + path + "\": " + std::strerror(errno);
        return false;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return reason("cannot open");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return reason("cannot read");
    if (!S_ISREG(info.st_mode)) {
        *error = "\"" + path + "\" is not a regular file";
        return false;
    }
    size_t capacity = static_cast<size_t>(info.st_size) + 1;
    std::unique_ptr<char[]> data(new char[capacity]);
    size_t done = 0;
    while (true) {
        if (done == capacity) {  // the file grew while being read
            std::unique_ptr<char[]> larger(new char[capacity * 2]);
            std::memcpy(larger.get(), data.get(), done);
            data = std::move(larger);
            capacity *= 2;
        }
        const ssize_t n = ::read(fd, data.get() + done, capacity - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return reason("cannot read");
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    bytes->data = std::move(data);
    bytes->size = done;
    return true;
}

}  // namespace

bool ParseDatabase(std::string_view bytes, std::string_view label, Database* out, std::string* error)
{
    out->records.clear();
    std::unique_ptr<char[]> copy(new char[bytes.size() + 1]);
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    Checker checker;
    if (ParseInPlace(copy.get(), bytes.size(), out, checker))
        return true;
    *error = checker.Describe(bytes, label);
    return false;
}

bool LoadDatabase(const std::string& path, Database* out, std::string* error)
{
    out->records.clear();
    FileBytes bytes;
    if (!ReadWholeFile(path, &bytes, error))
        return false;
    Checker checker;
    if (ParseInPlace(bytes.data.get(), bytes.size, out, checker))
        return true;
    // The fault is placed in the file as it is on disk; should it have gone meanwhile,
    // the parser's rewritten buffer gives nearly the same lines and columns.
    FileBytes original;
    std::string ignored;
    if (ReadWholeFile(path, &original, &ignored))
        *error = checker.Describe(std::string_view(original.data.get(), original.size), path);
    else
        *error = checker.Describe(std::string_view(bytes.data.get(), bytes.size), path);
    return false;
}

namespace {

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

std::string SerializeDatabase(const Database& database)
{
    std::string out;
    out.reserve(64 + database.records.size() * (100 + database.FieldCount() * 32));
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<database version=\"" + std::to_string(kFileVersion) + "\">\n";
    char number[64];
    for (const Record& record : database.records) {
        out += "  <record>\n    <name>";
        AppendEscaped(out, record.name);
        out += "</name>\n    <text>";
        AppendEscaped(out, record.text);
        out += "</text>\n    <numbers>\n";
        for (size_t k = 0; k < record.numbers.size(); ++k) {
            out += "      ";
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

bool SaveDatabase(const std::string& path, const Database& database, SaveSteps& steps, std::string* error)
{
    return WriteFileAtomically(path, SerializeDatabase(database), steps, error);
}

}  // namespace tabor
