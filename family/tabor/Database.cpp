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

#include "family/tabor/DatabaseFormat.h"
#include "platform/Text.h"

namespace tabor {
namespace {

constexpr const char* kRootName = "database";
constexpr const char* kRecordName = "record";
constexpr const char* kNameName = "name";
constexpr const char* kTextName = "text";
constexpr const char* kNumbersName = "numbers";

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

bool ParseNumbers(const pugi::xml_node& textNode, std::string_view text, const std::string& where,
                  std::vector<double>* numbers, Checker& checker)
{
    size_t offset = 0;
    std::string what;
    if (ParseNumberList(text, numbers, &offset, &what))
        return true;
    return checker.FailInText(textNode, text, offset, where + what);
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

}  // namespace tabor
