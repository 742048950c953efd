// A small XML pull reader, enough for the database file and strict about it:
// elements with attributes, text with the five entities and character
// references, CDATA sections, comments and processing instructions (skipped);
// no document type declarations. Every node carries its byte offset in the
// input, so that a fault can be placed by line and column. The Windows build
// reads the database file with it: the system's XmlLite, as Wine implements
// it, stops the process or never returns on some cut files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tabor {

class XmlPullReader {
public:
    // Declaration: the <?xml ...?> that may begin a file, its pseudo-attributes
    // read as attributes; Instruction: any other <?target ...?> (Name() is the
    // target); Doctype: a <!DOCTYPE ...> (its offset at the name). Comments are skipped.
    enum class Node { Element, EndElement, Text, Declaration, Instruction, Doctype, End };

    explicit XmlPullReader(std::string_view bytes);

    // The next node; Node::End at the end of the input, or after a fault (Failed()).
    Node Next();

    bool Failed() const { return !fault_.empty(); }
    const std::string& Fault() const { return fault_; }
    size_t FaultOffset() const { return faultOffset_; }

    // Of the current node: its offset (an element's at its name, a text's at its
    // first character), the element's name, the decoded text.
    size_t Offset() const { return offset_; }
    const std::string& Name() const { return name_; }
    const std::string& Value() const { return value_; }
    // An element written <name/>: no EndElement follows.
    bool EmptyElement() const { return empty_; }
    // The attributes of the current element (or declaration), in file order.
    const std::vector<std::pair<std::string, std::string>>& Attributes() const { return attributes_; }
    // The attribute of the current element; false when it has none of that name.
    bool Attribute(std::string_view name, std::string* value) const;

private:
    Node Fail(size_t offset, std::string what);
    bool ReadName(std::string* name);
    bool Decode(std::string_view raw, size_t rawOffset, std::string* out);
    Node StartTag();
    // The attributes up to `end` ("/>" or ">" for a tag, "?>" for a declaration);
    // false on a fault. *empty tells whether a tag ended with "/>".
    bool ReadAttributes(bool declaration, bool* empty);
    Node Instruction();
    Node Doctype();
    Node EndTag();
    Node CharacterData();

    std::string_view bytes_;
    size_t pos_ = 0;
    std::vector<std::string> open_;
    std::vector<std::pair<std::string, std::string>> attributes_;
    size_t offset_ = 0;
    std::string name_;
    std::string value_;
    bool empty_ = false;
    bool rootEnded_ = false;
    std::string fault_;
    size_t faultOffset_ = 0;
};

}  // namespace tabor
