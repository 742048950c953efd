// Reading the database file on Windows with XmlLite, the platform's own pull
// parser (xmllite.dll, loaded when first needed). The checks and their
// wording are those of every reader of this library: one <database> element
// of the version this library reads, <record> elements of <name>, <text> and
// <numbers>, each holding text only.
#include <windows.h>

#include <objbase.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <cstdio>
#include <memory>
#include <string>

#include "family/tabor/Database.h"
#include "family/tabor/DatabaseFormat.h"
#include "platform/Text.h"

namespace tabor {
namespace {

using CreateXmlReaderFn = HRESULT WINAPI(REFIID riid, void** reader, IMalloc* malloc);

// Owns one COM reference and gives it up at the end of its scope. The creating call writes
// straight into `object`, which stays null if that call fails. It must not be copied, as both
// copies would release the one reference.
template <class T>
struct Released {
    T* object = nullptr;
    ~Released()
    {
        if (object != nullptr)
            object->Release();
    }
};

// Where a fault lies: line and column (both from 1) and what is wrong.
struct Fault {
    UINT line = 1;
    UINT column = 1;
    std::string what;
};

// WCHAR and char16_t are both 16 bits wide on Windows, so the units can be viewed in place. The
// length is passed along, so no terminator is needed.
std::string Utf8(const WCHAR* text, UINT length)
{
    return platform::ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

// Two characters of prefix, eight digits and the terminator take 11 of the 16 bytes; E_OUTOFMEMORY
// becomes 0x8007000E.
std::string HexCode(HRESULT code)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
    return text;
}

// Words the common XmlLite codes; the others keep their number in the message so that they can
// still be looked up.
std::string SyntaxFault(HRESULT code)
{
    switch (static_cast<unsigned long>(code)) {
    case MX_E_INPUTEND: return "unexpected end of the file";
    case MX_E_ENCODING: case MX_E_ENCODINGSWITCH: case MX_E_ENCODINGSIGNATURE: return "bad text encoding";
    case WC_E_ELEMENTMATCH: return "end tag does not match the start tag";
    case WC_E_DTDPROHIBITED: return "document type declarations are not accepted";
    case WC_E_UNDECLAREDENTITY: return "unknown entity";
    case WC_E_XMLCHARACTER: return "a character that XML does not allow";
    default: return "malformed XML (XmlLite error " + HexCode(code) + ")";
    }
}

// The reader over a file's bytes, and the walk through its nodes.
class Walk {
public:
    // Must succeed before any other method is called, since they all use reader_ without a check.
    // On failure only the fault's wording is set, its place stays as it was.
    bool Open(std::string_view bytes, Fault* fault)
    {
        // The static is set up once, on the first call, and a null result is kept too, so a failed
        // lookup is not tried again. The library is never freed, because the function pointer must
        // stay valid.
        static CreateXmlReaderFn* create = [] {
            HMODULE library = LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
            if (library == nullptr)
                library = LoadLibraryW(L"xmllite.dll");
            // A library without the entry point also gives null here and ends in the same message
            // as a missing library.
            return library == nullptr ? nullptr
                                      : reinterpret_cast<CreateXmlReaderFn*>(
                                            reinterpret_cast<void*>(GetProcAddress(library, "CreateXmlReader")));
        }();
        if (create == nullptr) {
            fault->what = "the system's XML reader (xmllite.dll) is not available";
            return false;
        }
        stream_.object = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
        // SHCreateMemStream reports failure by null alone, so a code is supplied for it. Each
        // later step runs only if all before it succeeded, which makes the reported code that of
        // the first failure.
        HRESULT result = stream_.object != nullptr ? S_OK : E_OUTOFMEMORY;
        if (SUCCEEDED(result))
            result = create(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader_.object), nullptr);
        // With this setting a document type declaration makes Read fail, so it reaches the caller
        // as a syntax fault worded by SyntaxFault.
        if (SUCCEEDED(result))
            result = reader_.object->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
        if (SUCCEEDED(result))
            result = reader_.object->SetInput(stream_.object);
        if (FAILED(result)) {
            fault->what = "the system's XML reader failed to start (" + HexCode(result) + ")";
            return false;
        }
        return true;
    }

    // The next node; false at the end of the file or on a syntax fault (then *fault is set).
    bool Next(XmlNodeType* type, Fault* fault)
    {
        // S_FALSE marks the end of the input but counts as a success code, so SUCCEEDED could not
        // tell it from a node; hence the comparison with S_OK.
        const HRESULT result = reader_.object->Read(type);
        if (result == S_OK)
            return true;
        if (result != S_FALSE) {
            Place(fault);
            fault->what = SyntaxFault(result);
            failed_ = true;
        }
        return false;
    }
    // Tells the two meanings of a false result from Next apart: true after a syntax fault, false
    // at the plain end of the input.
    bool Failed() const { return failed_; }

    std::string Name()
    {
        // The text belongs to the reader and is valid only until it moves, so a copy is returned.
        const WCHAR* name = nullptr;
        UINT length = 0;
        reader_.object->GetLocalName(&name, &length);
        return Utf8(name, length);
    }

    std::string Value()
    {
        // Gives the value of whatever the reader stands on: a text node, or the attribute that
        // Attribute has just moved to.
        const WCHAR* value = nullptr;
        UINT length = 0;
        reader_.object->GetValue(&value, &length);
        return Utf8(value, length);
    }

    bool EmptyElement() { return reader_.object->IsEmptyElement() != FALSE; }

    // The attribute `name` of the current element, if it has one.
    bool Attribute(const WCHAR* name, std::string* value)
    {
        // A missing attribute gives S_FALSE, again a success code, so only S_OK counts as found.
        if (reader_.object->MoveToAttributeByName(name, nullptr) != S_OK)
            return false;
        *value = Value();
        // The reader must return to the element, or EmptyElement and Place would be asked about
        // the attribute.
        reader_.object->MoveToElement();
        return true;
    }

    void Place(Fault* fault)
    {
        reader_.object->GetLineNumber(&fault->line);
        reader_.object->GetLinePosition(&fault->column);
    }

    // Returns false so that a check can fail in one statement. It leaves failed_ alone, which is
    // set for syntax faults only; callers must therefore return at once and not rely on Failed.
    bool FailHere(Fault* fault, const std::string& what)
    {
        Place(fault);
        fault->what = what;
        return false;
    }

private:
    // Members are destroyed in reverse order, so the reader lets go before the stream it reads
    // from.
    Released<IStream> stream_;
    Released<IXmlReader> reader_;
    bool failed_ = false;
};

// XmlLite reports CDATA sections and pure white space as types of their own. Callers treat all
// three as text and use Trimmed where white space is to be ignored.
bool IsText(XmlNodeType type)
{
    return type == XmlNodeType_Text || type == XmlNodeType_CDATA || type == XmlNodeType_Whitespace;
}

// One of <name>, <text>, <numbers>: its one text node (or none), up to its end tag.
bool ReadField(Walk& walk, const std::string& where, const std::string& name, std::string* text, Fault* start,
               Fault* fault)
{
    // The place is that of the element at first and moves to the text once there is some, so the
    // caller can count positions within the text from it.
    walk.Place(start);
    text->clear();
    // An element closed in its own tag has no end tag node, and the loop below would take the
    // nodes after it for its content.
    if (walk.EmptyElement())
        return true;
    int texts = 0;
    XmlNodeType type;
    while (walk.Next(&type, fault)) {
        if (type == XmlNodeType_EndElement)
            return true;
        // The count rises only for text, so a second text node is refused just as an element or a
        // comment is.
        if (IsText(type) && texts++ == 0) {
            walk.Place(start);
            *text = walk.Value();
            continue;
        }
        *fault = *start;
        // Placed at `start`: for a field with "ab" followed by an element, that is the place of
        // "ab"; without text before it, the field's own tag.
        fault->what = where + "<" + name + "> may hold only text, without elements or comments";
        return false;
    }
    return false;
}

// Starts on the <record> start tag and ends on its end tag. The children may come in any order or
// be missing; `number` counts from 1 and is used in messages only.
bool ReadRecord(Walk& walk, size_t number, size_t expectedFields, Record* record, Fault* fault)
{
    const std::string where = "record " + std::to_string(number) + ": ";
    record->numbers.reserve(expectedFields);
    if (walk.EmptyElement())
        return true;
    bool seen[3] = {false, false, false};
    XmlNodeType type;
    while (walk.Next(&type, fault)) {
        if (type == XmlNodeType_EndElement)
            return true;
        if (IsText(type)) {
            if (!Trimmed(walk.Value()).empty())
                return walk.FailHere(fault, where + "unexpected text between the elements of a record");
            continue;
        }
        // Nodes that are neither text nor elements, such as comments, are passed over between the
        // fields.
        if (type != XmlNodeType_Element)
            continue;
        const std::string name = walk.Name();
        // The result doubles as the index into `seen`, so -1 has to be refused before the array is
        // used.
        const int kind = name == "name" ? 0 : name == "text" ? 1 : name == "numbers" ? 2 : -1;
        if (kind < 0)
            return walk.FailHere(fault, where + "unknown element <" + name + ">");
        if (seen[kind])
            return walk.FailHere(fault, where + "second <" + name + "> element");
        seen[kind] = true;
        std::string text;
        Fault textStart;
        if (!ReadField(walk, where, name, &text, &textStart, fault))
            return false;
        if (kind == 2) {
            size_t offset = 0;
            std::string what;
            if (!ParseNumberList(text, &record->numbers, &offset, &what)) {
                // Placed as the other readers place it: from the text's start.
                const TextPosition inText = PositionOf(text, offset);
                *fault = textStart;
                if (inText.line > 1) {
                    fault->line += static_cast<UINT>(inText.line - 1);
                    fault->column = static_cast<UINT>(inText.column);
                } else {
                    fault->column += static_cast<UINT>(inText.column - 1);
                }
                fault->what = where + what;
                return false;
            }
        } else {
            (kind == 0 ? record->name : record->text) = TextOf(text);
        }
    }
    // Next gave no further node before the record's end tag, and has set *fault if the syntax was
    // at fault.
    return false;
}

// Collects the records in `loaded` and moves them to *out only when the whole input has passed, so
// a fault never leaves part of a list there.
bool ReadDatabase(std::string_view bytes, Database* out, Fault* fault)
{
    Walk walk;
    if (!walk.Open(bytes, fault))
        return false;
    XmlNodeType type;
    bool rootSeen = false;
    Database loaded;
    while (walk.Next(&type, fault)) {
        if (IsText(type)) {
            if (!Trimmed(walk.Value()).empty())
                return walk.FailHere(fault, rootSeen ? "content after the end of the <database> element"
                                                     : "text before the <database> element");
            continue;
        }
        if (type != XmlNodeType_Element)
            continue;
        if (rootSeen)
            return walk.FailHere(fault, "content after the end of the <database> element");
        rootSeen = true;
        const std::string rootName = walk.Name();
        if (rootName != "database")
            return walk.FailHere(fault, "the root element is <" + rootName + ">, not <database>");
        std::string version;
        if (!walk.Attribute(L"version", &version))
            return walk.FailHere(fault, "the <database> element has no version attribute");
        // White space around the version is ignored in the comparison, while the message quotes
        // the value as it was written.
        if (Trimmed(version) != std::to_string(kFileVersion))
            return walk.FailHere(fault, "unknown file version \"" + version + "\"; this library reads version " +
                                            std::to_string(kFileVersion));
        // An empty root means no records. The outer loop goes on, so that content after the root
        // is still refused.
        if (walk.EmptyElement())
            continue;
        size_t expectedFields = 0;
        while (walk.Next(&type, fault)) {
            // ReadRecord uses up the end tags of the records, so this one closes the root.
            if (type == XmlNodeType_EndElement)
                break;
            if (IsText(type)) {
                if (!Trimmed(walk.Value()).empty())
                    return walk.FailHere(fault, "unexpected text between records");
                continue;
            }
            if (type != XmlNodeType_Element)
                continue;
            const std::string name = walk.Name();
            if (name != "record")
                return walk.FailHere(fault, "unknown element <" + name + ">");
            // Adding the record first makes the list's size its number, starting from 1.
            Record& record = loaded.records.emplace_back();
            if (!ReadRecord(walk, loaded.records.size(), expectedFields, &record, fault))
                return false;
            // The largest count so far becomes the next record's reserve: 3, 5 and 2 numbers give
            // 3, 5 and 5.
            expectedFields = std::max(expectedFields, record.numbers.size());
        }
        // The inner loop also ends when Next fails, so a syntax fault is told here from the root's
        // end tag.
        if (walk.Failed())
            return false;
    }
    if (walk.Failed())
        return false;
    if (!rootSeen) {
        fault->what = "No document element found";
        return false;
    }
    *out = std::move(loaded);
    return true;
}

std::string Describe(const Fault& fault, std::string_view label)
{
    return "\"" + std::string(label) + "\" line " + std::to_string(fault.line) + ", column " +
           std::to_string(fault.column) + ": " + fault.what;
}

std::string SystemReason(DWORD code)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
    // pointer argument, hence the cast. IGNORE_INSERTS leaves placeholders as they are, since no
    // arguments are passed for them.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = length > 0 ? Utf8(text, length) : "error " + std::to_string(code);
    // The buffer comes from LocalAlloc. After a failed call the pointer is still null, which
    // LocalFree accepts.
    LocalFree(text);
    // System messages usually end in a full stop and a line break; "Access is denied." is cut to
    // "Access is denied" to fit into a longer message.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                               reason.back() == '.'))
        reason.pop_back();
    return reason;
}

bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error)
{
    const std::u16string wide = platform::FromUtf8(path);
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(wide.c_str()), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Saved at once, because the attribute queries below may overwrite the last error.
        const DWORD code = GetLastError();
        // Opening a folder this way fails with access denied, so the attributes tell it from a
        // file that may not be read. A failed query has all bits set, the directory bit too, and
        // is ruled out by the last comparison.
        if (code == ERROR_ACCESS_DENIED && (GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.c_str())) &
                                            FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.c_str())) != INVALID_FILE_ATTRIBUTES) {
            *error = "\"" + path + "\" is not a regular file";
            return false;
        }
        *error = "cannot open \"" + path + "\": " + SystemReason(code);
        return false;
    }
    // Closes the handle on every return below, once the message has been made from GetLastError.
    struct Closer {
        HANDLE file;
        ~Closer() { CloseHandle(file); }
    } closer{file};
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        *error = "cannot read \"" + path + "\": " + SystemReason(GetLastError());
        return false;
    }
    bytes->clear();
    // Only capacity is taken from the size; the length of the result comes from what the loop
    // reads.
    bytes->reserve(static_cast<size_t>(size.QuadPart));
    char chunk[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &n, nullptr)) {
            *error = "cannot read \"" + path + "\": " + SystemReason(GetLastError());
            return false;
        }
        // A successful read of zero bytes is the end of the file.
        if (n == 0)
            return true;
        bytes->append(chunk, n);
    }
}

}  // namespace

// *out is emptied at the start and again on failure, so a caller never finds old or partial
// records after a fault.
bool ParseDatabase(std::string_view bytes, std::string_view label, Database* out, std::string* error)
{
    out->records.clear();
    Fault fault;
    if (ReadDatabase(bytes, out, &fault))
        return true;
    out->records.clear();
    *error = Describe(fault, label);
    return false;
}

// The path doubles as the label in parse faults. The last parameter is unnamed and not written
// here.
bool LoadDatabase(const std::string& path, Database* out, std::string* error, LoadedFile*)
{
    out->records.clear();
    std::string bytes;
    if (!ReadWholeFile(path, &bytes, error))
        return false;
    return ParseDatabase(bytes, path, out, error);
}

}  // namespace tabor
