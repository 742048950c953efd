#include "family/tabor/Database.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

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
constexpr const char* kFieldName = "f";
constexpr const char* kIndexName = "i";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Collects the first fault met while walking the document, with its position.
class Checker {
public:
    Checker(std::string_view bytes, std::string_view label, std::string* error)
        : bytes_(bytes), label_(label), error_(error)
    {
    }

    bool Fail(const pugi::xml_node& node, const std::string& what)
    {
        const ptrdiff_t offset = node.offset_debug();
        *error_ = At(offset >= 0 ? static_cast<size_t>(offset) : 0) + what;
        return false;
    }

    std::string At(size_t offset) const
    {
        const TextPosition where = PositionOf(bytes_, offset);
        return "\"" + std::string(label_) + "\" line " + std::to_string(where.line) + ", column " +
               std::to_string(where.column) + ": ";
    }

private:
    std::string_view bytes_;
    std::string_view label_;
    std::string* error_;
};

bool ReadIndex(const pugi::xml_node& field, size_t* index)
{
    pugi::xml_attribute attribute = field.first_attribute();
    if (!attribute || std::strcmp(attribute.name(), kIndexName) != 0)
        attribute = field.attribute(kIndexName);
    if (!attribute)
        return false;
    const std::string_view text = Trimmed(attribute.value());
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, *index);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

bool ParseRecord(const pugi::xml_node& node, size_t number, size_t expectedFields, Record* record,
                 Checker& checker)
{
    const std::string where = "record " + std::to_string(number) + ": ";
    if (!Trimmed(node.value()).empty())
        return checker.Fail(node, where + "unexpected text between fields");
    record->numbers.reserve(expectedFields);
    bool haveName = false;
    bool haveText = false;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
                if (!Trimmed(child.value()).empty())
                    return checker.Fail(child, where + "unexpected text between fields");
            continue;
        }
        const char* name = child.name();
        if (std::strcmp(name, kFieldName) == 0) {
            size_t index = 0;
            if (!ReadIndex(child, &index))
                return checker.Fail(child, where + "field without a valid index attribute \"i\"");
            if (index != record->numbers.size())
                return checker.Fail(child, where + "field index " + std::to_string(index) + " where " +
                                               std::to_string(record->numbers.size()) + " was expected");
            double value = 0;
            if (!ParseNumber(child.child_value(), &value))
                return checker.Fail(child, where + "field " + std::to_string(index) + ": \"" +
                                               std::string(Trimmed(child.child_value())) +
                                               "\" is not a number");
            record->numbers.push_back(value);
        } else if (std::strcmp(name, kNameName) == 0 || std::strcmp(name, kTextName) == 0) {
            const bool isName = name[0] == 'n';
            bool& seen = isName ? haveName : haveText;
            if (seen)
                return checker.Fail(child, where + "second <" + name + "> element");
            seen = true;
            (isName ? record->name : record->text) = platform::FromUtf8(child.child_value());
        } else {
            return checker.Fail(child, where + "unknown element <" + name + ">");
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

bool ParseNumber(std::string_view text, double* value)
{
    text = Trimmed(text);
    // A person may write an explicit plus sign; from_chars takes only a minus.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    double parsed = 0;
    const auto result = std::from_chars(text.data(), end, parsed);
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    *value = parsed;
    return true;
}

std::string FormatNumber(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool ParseDatabase(std::string_view bytes, std::string_view label, Database* out, std::string* error)
{
    out->records.clear();
    Checker checker(bytes, label, error);
    pugi::xml_document document;
    const unsigned options = pugi::parse_default | pugi::parse_embed_pcdata | pugi::parse_ws_pcdata_single;
    const pugi::xml_parse_result parsed =
        document.load_buffer(bytes.data(), bytes.size(), options, pugi::encoding_utf8);
    if (!parsed) {
        *error = checker.At(static_cast<size_t>(std::max<ptrdiff_t>(parsed.offset, 0))) + parsed.description();
        return false;
    }
    const pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), kRootName) != 0)
        return checker.Fail(root, "the root element is <" + std::string(root.name()) + ">, not <" + kRootName + ">");
    const pugi::xml_attribute version = root.attribute("version");
    if (!version)
        return checker.Fail(root, "the <database> element has no version attribute");
    if (Trimmed(version.value()) != std::to_string(kFileVersion))
        return checker.Fail(root, "unknown file version \"" + std::string(version.value()) +
                                      "\"; this library reads version " + std::to_string(kFileVersion));

    if (!Trimmed(root.value()).empty())
        return checker.Fail(root, "unexpected text between records");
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

bool LoadDatabase(const std::string& path, Database* out, std::string* error)
{
    out->records.clear();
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
    std::string bytes;
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (true) {
        if (done == bytes.size())
            bytes.resize(bytes.size() + 65536);  // the file grew while being read
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return reason("cannot read");
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return ParseDatabase(bytes, path, out, error);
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
    out.reserve(64 + database.records.size() * (80 + database.FieldCount() * 32));
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<database version=\"" + std::to_string(kFileVersion) + "\">\n";
    char number[64];
    for (const Record& record : database.records) {
        out += "  <record>\n    <name>";
        AppendEscaped(out, record.name);
        out += "</name>\n    <text>";
        AppendEscaped(out, record.text);
        out += "</text>\n";
        for (size_t k = 0; k < record.numbers.size(); ++k) {
            out += "    <f i=\"";
            out += std::to_string(k);
            out += "\">";
            const auto written = std::to_chars(number, number + sizeof number, record.numbers[k]);
            out.append(number, written.ptr);
            out += "</f>\n";
        }
        out += "  </record>\n";
    }
    out += "</database>\n";
    return out;
}

bool SaveDatabase(const std::string& path, const Database& database, SaveSteps& steps, std::string* error)
{
    return WriteFileAtomically(path, SerializeDatabase(database), steps, error);
}

}  // namespace tabor
