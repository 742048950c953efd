// Reading the database file on Windows: the file's bytes through the Win32 file
// API, its XML through the small pull reader beside this file. The layout's
// rules and their wording come from DatabaseFormat, shared with the other reader.
#include "family/tabor/Database.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "family/tabor/DatabaseFormat.h"
#include "family/tabor/FileGuard.h"
#include "family/tabor/win32/SystemReason.h"
#include "family/tabor/win32/XmlPullReader.h"
#include "platform/Text.h"

namespace tabor {
namespace {

using Node = XmlPullReader::Node;

// The first fault; the pull reader gives every node its byte offset, and its own
// faults with theirs.
class Checker : public FileFault {
public:
    // Sends the reader's own faults down the same path as layout faults, so Describe words both
    // alike.
    bool FromReader(const XmlPullReader& reader) { return FailAt(reader.FaultOffset(), reader.Fault()); }
};

// Attributes are no part of the layout below the root: a save would drop them.
bool NoAttributes(const XmlPullReader& reader, const std::string& where, Checker& checker)
{
    // Only the first attribute is named, as one fault is enough to refuse the file.
    if (const auto& attributes = reader.Attributes(); !attributes.empty())
        return checker.FailAt(reader.Offset(), AttributeFault(where, reader.Name(), attributes.front().first));
    return true;
}

// Nodes other than elements and text (OtherNodeFault).
bool Ignorable(const XmlPullReader& reader, XmlPullReader::Node node, const std::string& where, Checker& checker)
{
    switch (node) {
    case Node::Instruction:
        return checker.FailAt(reader.Offset(), OtherNodeFault(where, OtherNode::Instruction, reader.Name()));
    case Node::Doctype:
        return checker.FailAt(reader.Offset(), OtherNodeFault(where, OtherNode::Doctype, {}));
    case Node::Declaration:
        return checker.FailAt(reader.Offset(), OtherNodeFault(where, OtherNode::Declaration, {}));
    // Callers handle elements and text before they come here; the remaining kinds are passed over
    // without a fault.
    default:
        return true;
    }
}

// The XML declaration.
bool CheckDeclaration(const XmlPullReader& reader, Checker& checker)
{
    // An empty string from DeclarationFault means the attribute is accepted; the first one that is
    // not ends the check.
    for (const auto& [name, value] : reader.Attributes())
        if (const std::string fault = DeclarationFault(name, value); !fault.empty())
            return checker.FailAt(reader.Offset(), fault);
    return true;
}

// One of <name>, <text>, <numbers>: its one text node (or none), up to its end tag.
bool ReadField(XmlPullReader& reader, const std::string& where, size_t* textOffset, std::string* text,
               Checker& checker)
{
    // Offset and name are kept now because Next moves the reader on, and a fault in the content is
    // reported at the element itself.
    const size_t element = reader.Offset();
    const std::string name = reader.Name();
    text->clear();
    *textOffset = element;
    // An element such as <name/> has no end tag to wait for; its text stays empty and its offset
    // is that of the element.
    if (reader.EmptyElement())
        return true;
    int texts = 0;
    for (Node node = reader.Next(); node != Node::End; node = reader.Next()) {
        if (node == Node::EndElement)
            return true;
        // Only the first text node is taken. A second one raises the count past zero and falls
        // through to the fault below, as an element or comment does.
        if (node == Node::Text && texts++ == 0) {
            *textOffset = reader.Offset();
            *text = reader.Value();
            continue;
        }
        return checker.FailAt(element, where + "<" + name + "> may hold only text, without elements or comments");
    }
    // The input ended, or the reader failed, before the end tag came.
    return checker.FromReader(reader);
}

// Starts with the reader on the <record> element and, on success, leaves it at that element's end.
// The three fields may come in any order and each may be missing, but none may occur twice. A
// failure can leave the record partly filled; ReadDatabase then discards it.
bool ReadRecord(XmlPullReader& reader, size_t number, size_t expectedFields, Record* record, Checker& checker)
{
    const std::string where = "record " + std::to_string(number) + ": ";
    if (!NoAttributes(reader, where, checker))
        return false;
    // Only a hint from the widest record so far, to spare regrowth; a longer list is still
    // accepted.
    record->numbers.reserve(expectedFields);
    if (reader.EmptyElement())
        return true;
    bool seen[3] = {false, false, false};
    for (Node node = reader.Next(); node != Node::End; node = reader.Next()) {
        if (node == Node::EndElement)
            return true;
        if (node == Node::Text) {
            if (!Trimmed(reader.Value()).empty())
                return checker.FailAt(reader.Offset(), StrayTextFault(where));
            continue;
        }
        if (node != Node::Element) {
            if (!Ignorable(reader, node, where, checker))
                return false;
            continue;
        }
        // Copied because ReadField moves the reader on to other nodes.
        const std::string name = reader.Name();
        // The kind is also the index into seen: 0 for name, 1 for text, 2 for numbers.
        const int kind = name == "name" ? 0 : name == "text" ? 1 : name == "numbers" ? 2 : -1;
        if (kind < 0)
            return checker.FailAt(reader.Offset(), where + "unknown element <" + name + ">");
        if (seen[kind])
            return checker.FailAt(reader.Offset(), where + "second <" + name + "> element");
        seen[kind] = true;
        if (!NoAttributes(reader, where, checker))
            return false;
        size_t textOffset = 0;
        std::string text;
        if (!ReadField(reader, where, &textOffset, &text, checker))
            return false;
        if (kind == 2) {
            size_t offset = 0;
            std::string what;
            // The offset counts from the start of this text, so textOffset goes along to find the
            // place in the file.
            if (!ParseNumberList(text, &record->numbers, &offset, &what))
                return checker.FailInText(textOffset, text, offset, where + what);
        } else {
            (kind == 0 ? record->name : record->text) = TextOf(text);
        }
    }
    return checker.FromReader(reader);
}

// Fills a local database and moves it to *out only when the whole input has passed. The outer loop
// handles what stands around the root, the inner one the records within it.
bool ReadDatabase(std::string_view bytes, Database* out, Checker& checker)
{
    size_t terminator = 0;
    std::string what;
    // Looked for in the raw bytes, before the XML reader sees any of them.
    if (FindHiddenTerminator(bytes, &terminator, &what))
        return checker.FailAt(terminator, what);
    XmlPullReader reader(bytes);
    bool rootSeen = false;
    bool first = true;  // no node met yet but white space
    Database loaded;
    for (Node node = reader.Next(); node != Node::End; node = reader.Next()) {
        // Saved before this node clears the flag, so a declaration can tell whether anything but
        // white space came before it.
        const bool atStart = first;
        if (node != Node::Text || !Trimmed(reader.Value()).empty())
            first = false;
        switch (node) {
        case Node::Text: {
            const std::string& text = reader.Value();
            const size_t start = text.find_first_not_of(" \t\r\n");
            // Inside the switch, continue goes on to the next node, while the break for an element
            // leads to the root's handling below.
            if (start == std::string::npos)
                continue;

            // Placed at the text itself, not at the line break before it.
            return checker.FailInText(reader.Offset(), text, start,
                                      rootSeen ? "content after the end of the <database> element"
                                               : "text before the <database> element");
        }
        case Node::Declaration:
            if (!atStart)
                return checker.FailAt(reader.Offset(), OtherNodeFault("", OtherNode::Declaration, {}));
            if (!CheckDeclaration(reader, checker))
                return false;
            continue;
        case Node::Element:
            break;
        default:
            if (!Ignorable(reader, node, "", checker))
                return false;
            continue;
        }
        // A second element at the top level, even another <database>, is refused.
        if (rootSeen)
            return checker.FailAt(reader.Offset(), "content after the end of the <database> element");
        rootSeen = true;
        std::string version;
        const bool versioned = reader.Attribute("version", &version);
        // A missing version is passed as nullopt, which keeps it distinct from version="".
        if (const std::string fault =
                RootFault(reader.Name(), versioned ? std::optional<std::string_view>(version) : std::nullopt);
            !fault.empty())
            return checker.FailAt(reader.Offset(), fault);
        for (const auto& attribute : reader.Attributes())
            if (attribute.first != "version")
                return checker.FailAt(reader.Offset(), AttributeFault("", reader.Name(), attribute.first));
        // An empty root is a valid database without records.
        if (reader.EmptyElement())
            continue;
        size_t expectedFields = 0;
        // ReadRecord consumes each record up to its own end tag, so an end tag met here is the
        // root's.
        for (node = reader.Next(); node != Node::End && node != Node::EndElement; node = reader.Next()) {
            if (node == Node::Text) {
                if (!Trimmed(reader.Value()).empty())
                    return checker.FailAt(reader.Offset(), StrayTextFault(""));
                continue;
            }
            if (node != Node::Element) {
                if (!Ignorable(reader, node, "", checker))
                    return false;
                continue;
            }
            const std::string name = reader.Name();
            if (name != "record")
                return checker.FailAt(reader.Offset(), "unknown element <" + name + ">");
            // The record is added before it is read, so the size is its number, from 1. The
            // reference holds because nothing is added while it is in use.
            Record& record = loaded.records.emplace_back();
            if (!ReadRecord(reader, loaded.records.size(), expectedFields, &record, checker))
                return false;
            expectedFields = std::max(expectedFields, record.numbers.size());
        }
        // Reported here, before the outer loop asks the failed reader for another node.
        if (reader.Failed())
            return checker.FromReader(reader);
    }
    if (reader.Failed())
        return checker.FromReader(reader);
    // Reached by an empty input, or one that holds only white space and nodes that are passed
    // over.
    if (!rootSeen)
        return checker.FailAt(0, "no <database> element");
    *out = std::move(loaded);
    return true;
}

bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error, LoadedFile* origin)
{
    const std::u16string wide = platform::FromUtf8(path);
    // On Windows wchar_t is a 16-bit UTF-16 unit like char16_t. The pointer leads into wide, which
    // must outlive its use.
    const auto* name = reinterpret_cast<const wchar_t*>(wide.c_str());
    // A folder is caught here because CreateFileW would deny access to it, which the loop below
    // would take for a passing state and retry. A missing file goes on, so that the open supplies
    // the reason.
    const DWORD attributes = GetFileAttributesW(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        *error = Quoted(path) + " is not a regular file";
        return false;
    }
    // While another process's save moves its new file over this one, the name
    // cannot be opened for a moment (a sharing violation, or access denied to a
    // file being deleted): it is opened again a few times before giving up.
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 20; ++attempt) {
        file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD code = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        // Success and lasting errors such as a missing file leave at once; only the two passing
        // codes are retried.
        if (code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED)
            break;
        // The waits grow from 1 to 96 milliseconds, 970 in all, so a file that stays locked fails
        // after about a second.
        Sleep(static_cast<DWORD>(1 + attempt * 5));
        // Sleep may change the last error, which the message after the loop still needs.
        SetLastError(code);
    }
    if (file == INVALID_HANDLE_VALUE) {
        *error = "cannot open " + Quoted(path) + ": " + SystemReason(GetLastError());
        return false;
    }
    // Closes the handle on every way out. It is declared after the check, so an invalid handle
    // never reaches it.
    struct Closer {
        HANDLE file;
        ~Closer() { CloseHandle(file); }
    } closer{file};
    LARGE_INTEGER size{};
    // The size only saves reallocations; the loop reads to the real end even if the file has grown
    // or its size is unknown.
    if (GetFileSizeEx(file, &size))
        bytes->reserve(static_cast<size_t>(size.QuadPart));
    bytes->clear();
    char chunk[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &n, nullptr)) {
            *error = "cannot read " + Quoted(path) + ": " + SystemReason(GetLastError());
            return false;
        }
        // A successful read of 0 bytes marks the end of the file.
        if (n == 0) {
            // The identity and change stamp of the very file that was read.
            if (origin != nullptr)
                *origin = LoadedFile(path, file);
            return true;
        }
        bytes->append(chunk, n);
    }
}

}  // namespace

// Turns the checker's first fault into a message that uses the label and the bytes. After a
// failure *out holds no records.
bool ParseDatabase(std::string_view bytes, std::string_view label, Database* out, std::string* error)
{
    out->records.clear();
    Checker checker;
    if (ReadDatabase(bytes, out, checker))
        return true;
    out->records.clear();
    *error = checker.Describe(bytes, label);
    return false;
}

// The file is read whole and closed before parsing starts. The caller's origin is set only when
// both steps succeed, so it never stands for a file that was refused.
bool LoadDatabase(const std::string& path, Database* out, std::string* error, LoadedFile* origin)
{
    out->records.clear();
    std::string bytes;
    LoadedFile read;
    if (!ReadWholeFile(path, &bytes, error, &read))
        return false;
    if (!ParseDatabase(bytes, path, out, error))
        return false;
    if (origin != nullptr)
        *origin = std::move(read);
    return true;
}

}  // namespace tabor
