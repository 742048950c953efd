#include "family/tabor/Database.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include "family/tabor/DatabaseFormat.h"
#include "family/tabor/FileGuard.h"
#include "platform/Text.h"

namespace tabor {
namespace {

constexpr const char* kRootName = "database";
constexpr const char* kRecordName = "record";
constexpr const char* kNameName = "name";
constexpr const char* kTextName = "text";
constexpr const char* kNumbersName = "numbers";

// The first fault, placed at pugixml's nodes. The parser rewrites its buffer in
// place, so the fault keeps its byte offset and is placed in lines and columns
// afterwards, in the untouched text.
class Checker : public FileFault {
public:
    bool Fail(const pugi::xml_node& node, const std::string& what) { return FailAt(OffsetOf(node), what); }

    // A fault `offset` bytes into the (decoded) text of the text node `node`.
    bool FailInText(const pugi::xml_node& node, std::string_view text, size_t offset, const std::string& what)
    {
        return FileFault::FailInText(OffsetOf(node), text, offset, what);
    }

private:
    static size_t OffsetOf(const pugi::xml_node& node)
    {
        const ptrdiff_t offset = node.offset_debug();
        return offset >= 0 ? static_cast<size_t>(offset) : 0;
    }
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

// Attributes are no part of the layout below the root: a save would drop them.
bool NoAttributes(const pugi::xml_node& element, const std::string& where, Checker& checker)
{
    if (const pugi::xml_attribute attribute = element.first_attribute())
        return checker.Fail(element, AttributeFault(where, element.name(), attribute.name()));
    return true;
}

// Nodes other than elements and text (OtherNodeFault); comments pass.
bool Ignorable(const pugi::xml_node& node, const std::string& where, Checker& checker)
{
    switch (node.type()) {
    case pugi::node_pi:
        return checker.Fail(node, OtherNodeFault(where, OtherNode::Instruction, node.name()));
    case pugi::node_doctype:
        return checker.Fail(node, OtherNodeFault(where, OtherNode::Doctype, {}));
    case pugi::node_declaration:
        return checker.Fail(node, OtherNodeFault(where, OtherNode::Declaration, {}));
    default:
        return true;
    }
}

// The XML declaration, when the file has one.
bool CheckDeclaration(const pugi::xml_node& declaration, Checker& checker)
{
    for (pugi::xml_attribute attribute = declaration.first_attribute(); attribute;
         attribute = attribute.next_attribute())
        if (const std::string fault = DeclarationFault(attribute.name(), attribute.value()); !fault.empty())
            return checker.Fail(declaration, fault);
    return true;
}

bool NoHiddenTerminators(const char* data, size_t size, Checker& checker)
{
    size_t offset = 0;
    std::string what;
    return !FindHiddenTerminator(std::string_view(data, size), &offset, &what) || checker.FailAt(offset, what);
}

bool ParseRecord(const pugi::xml_node& node, size_t number, size_t expectedFields, Record* record,
                 Checker& checker)
{
    const std::string where = "record " + std::to_string(number) + ": ";
    if (!NoAttributes(node, where, checker))
        return false;
    record->numbers.reserve(expectedFields);
    bool seen[3] = {false, false, false};
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            if ((child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) &&
                !Trimmed(child.value()).empty())
                return checker.Fail(child, StrayTextFault(where));
            if (!Ignorable(child, where, checker))
                return false;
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
        if (!NoAttributes(child, where, checker))
            return false;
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
    if (!NoHiddenTerminators(data, size, checker))
        return false;
    pugi::xml_document document;
    // As a fragment, so that text outside the root stays in the tree and is refused;
    // declarations, processing instructions and DOCTYPEs too, for the same reason.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_fragment |
                             pugi::parse_declaration | pugi::parse_pi | pugi::parse_doctype;
    const pugi::xml_parse_result parsed = document.load_buffer_inplace(data, size, options, pugi::encoding_utf8);
    if (!parsed)
        return checker.FailAt(static_cast<size_t>(std::max<ptrdiff_t>(parsed.offset, 0)), parsed.description());
    pugi::xml_node root;
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        switch (node.type()) {
        case pugi::node_element:
            if (root)
                return checker.Fail(node, "content after the end of the <database> element");
            root = node;
            break;
        case pugi::node_pcdata:
        case pugi::node_cdata:
            if (!Trimmed(node.value()).empty()) {
                // Placed at the text itself, not at the line break before it.
                const std::string_view text = node.value();
                const size_t first = text.find_first_not_of(" \t\r\n");
                return checker.FailInText(node, text, first,
                                          root ? "content after the end of the <database> element"
                                               : "text before the <database> element");
            }
            break;
        case pugi::node_declaration:
            if (node != document.first_child())
                return checker.Fail(node, OtherNodeFault("", OtherNode::Declaration, {}));
            if (!CheckDeclaration(node, checker))
                return false;
            break;
        default:
            if (!Ignorable(node, "", checker))
                return false;
        }
    }
    if (!root)
        return checker.FailAt(0, "no <database> element");
    const pugi::xml_attribute version = root.attribute("version");
    if (const std::string fault =
            RootFault(root.name(), version ? std::optional<std::string_view>(version.value()) : std::nullopt);
        !fault.empty())
        return checker.Fail(root, fault);
    for (pugi::xml_attribute attribute = root.first_attribute(); attribute; attribute = attribute.next_attribute())
        if (std::strcmp(attribute.name(), "version") != 0)
            return checker.Fail(root, AttributeFault("", root.name(), attribute.name()));

    Database loaded;
    size_t expectedFields = 0;
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) {
            if ((node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) &&
                !Trimmed(node.value()).empty())
                return checker.Fail(node, StrayTextFault(""));
            if (!Ignorable(node, "", checker))
                return false;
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

bool HasRootWithin(const char* data, size_t size)
{
    return std::string_view(data, size).find(std::string("<") + kRootName) != std::string_view::npos;
}

// Reads the file at `path` once. Anything but a regular file is refused before it is
// opened, and again after (it may have been swapped): a FIFO or a device would block
// or never end. A file too large, or a large one that does not begin like a
// database, is refused after reading at most its first kHeadBytes.
bool ReadWholeFile(const std::string& path, FileBytes* bytes, std::string* error, int* keptFd)
{
    auto reason = [&](const char* what) {
        *error = std::string(what) + " " + Quoted(path) + ": " + std::strerror(errno);
        return false;
    };
    auto notRegular = [&] {
        *error = Quoted(path) + " is not a regular file";
        return false;
    };
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return notRegular();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return reason("cannot open");
    OwnedFd owned(fd);
    if (::fstat(fd, &info) != 0)
        return reason("cannot read");
    if (!S_ISREG(info.st_mode))
        return notRegular();
    auto tooLarge = [&](size_t size) {
        *error = Quoted(path) + " is " + std::to_string(size) + " bytes, more than the " +
                 std::to_string(kMaxFileBytes >> 20) + " MiB that a database may have";
        return false;
    };
    const size_t expected = static_cast<size_t>(info.st_size);
    if (expected > kMaxFileBytes)
        return tooLarge(expected);
    size_t capacity = expected + 1;
    std::unique_ptr<char[]> data(new char[capacity]);
    size_t done = 0;
    bool headChecked = false;
    while (true) {
        if (done == capacity) {  // the file grew while being read
            if (capacity > kMaxFileBytes)
                return tooLarge(done);
            std::unique_ptr<char[]> larger(new char[capacity * 2]);
            std::memcpy(larger.get(), data.get(), done);
            data = std::move(larger);
            capacity *= 2;
        }
        // The head first, then the rest.
        const size_t want = headChecked ? capacity - done : std::min(capacity, kHeadBytes + 1) - done;
        const ssize_t n = ::read(fd, data.get() + done, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return reason("cannot read");
        }
        done += static_cast<size_t>(n);
        if (!headChecked && (done > kHeadBytes || n == 0)) {
            headChecked = true;
            if (done > kHeadBytes && !HasRootWithin(data.get(), kHeadBytes)) {
                *error = Quoted(path) + " is not a database: no <" + std::string(kRootName) +
                         "> element in its first " + std::to_string(kHeadBytes) + " bytes";
                return false;
            }
        }
        if (n == 0)
            break;
    }
    bytes->data = std::move(data);
    bytes->size = done;
    if (keptFd != nullptr)
        *keptFd = owned.Release();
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

bool LoadDatabase(const std::string& path, Database* out, std::string* error, LoadedFile* origin)
{
    out->records.clear();
    FileBytes bytes;
    int fd = -1;
    if (!ReadWholeFile(path, &bytes, error, origin != nullptr ? &fd : nullptr))
        return false;
    // Taken before the parse, so that a change while it runs is seen at the save.
    LoadedFile loaded;
    if (origin != nullptr)
        loaded = LoadedFile(path, fd);
    // The parser rewrites the bytes it reads; a fault is placed in the file's own
    // text, kept for that, so the file is never read a second time.
    if (!ParseDatabase(std::string_view(bytes.data.get(), bytes.size), path, out, error))
        return false;
    if (origin != nullptr)
        *origin = std::move(loaded);
    return true;
}

}  // namespace tabor
