/*
 * Walks a byte buffer from front to back and hands out one XML node for each call of Next(),
 * without building a tree. Next() looks at the bytes at pos_ and passes tags, instructions and
 * text to a helper, which moves pos_ past what it read and fills the name, value or attributes of
 * the current node. A stack of open element names pairs start tags with end tags. Any fault is
 * stored once through Fail(), and from then on Next() gives only Node::End, so a caller has to ask
 * Failed() to tell a fault from the real end.
 */
#include "family/tabor/win32/XmlPullReader.h"

#include <cstdint>

namespace tabor {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes from 0x80 up are accepted whole, so names in UTF-8 pass without being decoded. The cast
// matters because char may be signed, and such a byte would then compare as negative.
bool IsNameStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x80;
}

bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Writes one code point as one to four bytes, the lead byte telling the length and each later byte
// carrying six bits. 0x20AC takes the three-byte branch and gives E2 82 AC. Decode() refuses
// surrogates and values above 0x10FFFF before calling this.
void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

// Only a view is kept, so the caller's buffer must outlive the reader. A UTF-8 byte order mark is
// stepped over rather than cut off, so offsets still count from the first byte of the input.
XmlPullReader::XmlPullReader(std::string_view bytes) : bytes_(bytes)
{
    if (bytes_.substr(0, 3) == "\xEF\xBB\xBF")
        pos_ = 3;
}

// Only the first fault is kept. The text must not be empty, since Failed() tests just that.
// Returning Node::End lets the node readers report and leave in one statement.
XmlPullReader::Node XmlPullReader::Fail(size_t offset, std::string what)
{
    if (fault_.empty()) {
        fault_ = std::move(what);
        faultOffset_ = offset;
    }
    return Node::End;
}

// Leaves *value untouched when the name is not found, so a default set by the caller survives.
bool XmlPullReader::Attribute(std::string_view name, std::string* value) const
{
    for (const auto& [key, text] : attributes_)
        if (key == name) {
            *value = text;
            return true;
        }
    return false;
}

// On false neither pos_ nor *name has changed, so the caller can report the fault at pos_.
bool XmlPullReader::ReadName(std::string* name)
{
    const size_t start = pos_;
    if (pos_ >= bytes_.size() || !IsNameStart(bytes_[pos_]))
        return false;
    while (pos_ < bytes_.size() && IsNameChar(bytes_[pos_]))
        ++pos_;
    name->assign(bytes_.substr(start, pos_ - start));
    return true;
}

// Entities and character references, and line ends as XML reads them ("\r\n" and a
// lone "\r" become "\n"; a carriage return written &#13; stays one).
bool XmlPullReader::Decode(std::string_view raw, size_t rawOffset, std::string* out)
{
    out->clear();
    out->reserve(raw.size());
    for (size_t k = 0; k < raw.size(); ++k) {
        const char c = raw[k];
        if (c == '\r') {
            *out += '\n';
            if (k + 1 < raw.size() && raw[k + 1] == '\n')
                ++k;
            continue;
        }
        if (c != '&') {
            *out += c;
            continue;
        }
        const size_t end = raw.find(';', k);
        // The distance counts the & itself, so at most 11 characters may stand between & and the
        // semicolon. A stray & is thus reported where it stands instead of pairing with a
        // semicolon far away.
        if (end == std::string_view::npos || end - k > 12) {
            Fail(rawOffset + k, "an & that starts no entity");
            return false;
        }
        const std::string_view entity = raw.substr(k + 1, end - k - 1);
        if (entity == "amp") *out += '&';
        else if (entity == "lt") *out += '<';
        else if (entity == "gt") *out += '>';
        else if (entity == "quot") *out += '"';
        else if (entity == "apos") *out += '\'';
        else if (entity.size() >= 2 && entity[0] == '#') {
            // Only a lower-case x marks hexadecimal; in &#X41; the X is read as a decimal digit
            // and refused.
            const bool hex = entity[1] == 'x';
            uint32_t code = 0;
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            bool valid = !digits.empty();
            for (const char d : digits) {
                const int value = d >= '0' && d <= '9'           ? d - '0'
                                  : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                                  : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                                : -1;
                // Checking before the multiplication keeps code within 32 bits however many digits
                // follow: at most 0x10FFFF * 16 + 15. For &#x41; the steps are 4, then 4 * 16 + 1
                // = 65, the letter A.
                if (value < 0 || code > 0x10FFFF) {
                    valid = false;
                    break;
                }
                code = code * (hex ? 16 : 10) + static_cast<uint32_t>(value);
            }
            // Zero, most control characters, the surrogates and 0xFFFE and 0xFFFF fall outside
            // these ranges. The test also catches a last digit that took code past 0x10FFFF, which
            // the loop no longer checks.
            const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                                 (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
            if (!valid || !allowed) {
                Fail(rawOffset + k, "a character reference to a character that XML does not allow");
                return false;
            }
            AppendUtf8(*out, code);
        } else {
            Fail(rawOffset + k, "unknown entity &" + std::string(entity) + ";");
            return false;
        }
        // Stops on the semicolon; the loop's own increment steps past it.
        k = end;
    }
    return true;
}

XmlPullReader::Node XmlPullReader::Next()
{
    if (Failed())
        return Node::End;
    // Cleared for each node, so that an end tag or text never shows the attributes or the empty
    // mark of the element before it. The name and value are not cleared and may be left from an
    // earlier node.
    empty_ = false;
    attributes_.clear();
    while (pos_ < bytes_.size()) {
        if (bytes_[pos_] != '<')
            return CharacterData();
        const std::string_view rest = bytes_.substr(pos_);
        if (rest.substr(0, 2) == "<?") {
            return Instruction();
        } else if (rest.substr(0, 4) == "<!--") {
            // The search starts behind the opening mark, so its own dashes cannot close the
            // comment. The loop then goes on to the next node, which means that a<!--x-->b arrives
            // as two Text nodes, "a" and "b".
            const size_t end = bytes_.find("-->", pos_ + 4);
            if (end == std::string_view::npos)
                return Fail(pos_, "unexpected end of the file in a comment");
            pos_ = end + 3;
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            if (open_.empty())
                return Fail(pos_, "a CDATA section outside the elements");
            const size_t end = bytes_.find("]]>", pos_ + 9);
            if (end == std::string_view::npos)
                return Fail(pos_, "unexpected end of the file in a CDATA section");
            offset_ = pos_ + 9;
            value_.assign(bytes_.substr(offset_, end - offset_));
            pos_ = end + 3;
            return Node::Text;
        } else if (rest.substr(0, 9) == "<!DOCTYPE") {
            // The longer prefixes have to be tested before the bare "<!", which would otherwise
            // claim comments, CDATA sections and DOCTYPE as faults.
            return Doctype();
        } else if (rest.substr(0, 2) == "<!") {
            return Fail(pos_ + 2, "a declaration that XML does not allow here");
        } else if (rest.substr(0, 2) == "</") {
            return EndTag();
        } else {
            return StartTag();
        }
    }
    // With nothing left open the end is no fault, even when the input held no element at all.
    if (!open_.empty())
        return Fail(bytes_.size(), "unexpected end of the file: <" + open_.back() + "> is not closed");
    return Node::End;
}

bool XmlPullReader::ReadAttributes(bool declaration, bool* empty)
{
    attributes_.clear();
    *empty = false;
    const std::string owner = declaration ? "the XML declaration" : "the start tag <" + name_ + ">";
    for (;;) {
        // Remembered to require white space before each attribute: in a="1"b="2" the second name
        // starts where the first value ended, and is refused.
        const size_t before = pos_;
        while (pos_ < bytes_.size() && IsSpace(bytes_[pos_]))
            ++pos_;
        if (pos_ >= bytes_.size()) {
            Fail(pos_, "unexpected end of the file in " + owner);
            return false;
        }
        if (declaration ? bytes_.substr(pos_, 2) == "?>" : (bytes_[pos_] == '>' || bytes_.substr(pos_, 2) == "/>")) {
            *empty = !declaration && bytes_[pos_] == '/';
            // "?>" and "/>" take two bytes, a plain ">" one.
            pos_ += declaration || *empty ? 2 : 1;
            return true;
        }
        std::string key;
        if (pos_ == before || !ReadName(&key)) {
            Fail(pos_, "malformed attribute in " + owner);
            return false;
        }
        while (pos_ < bytes_.size() && IsSpace(bytes_[pos_]))
            ++pos_;
        if (pos_ >= bytes_.size() || bytes_[pos_] != '=') {
            Fail(pos_, "the attribute " + key + " has no value");
            return false;
        }
        ++pos_;
        while (pos_ < bytes_.size() && IsSpace(bytes_[pos_]))
            ++pos_;
        if (pos_ >= bytes_.size() || (bytes_[pos_] != '"' && bytes_[pos_] != '\'')) {
            Fail(pos_, "the value of the attribute " + key + " is not quoted");
            return false;
        }
        const char quote = bytes_[pos_++];
        const size_t end = bytes_.find(quote, pos_);
        if (end == std::string_view::npos) {
            Fail(pos_, "unexpected end of the file in the attribute " + key);
            return false;
        }
        const std::string_view raw = bytes_.substr(pos_, end - pos_);
        // Tested on the raw text, before decoding, so that &lt; remains a valid way to write the
        // character.
        if (raw.find('<') != std::string_view::npos) {
            Fail(pos_ + raw.find('<'), "a < in the value of the attribute " + key);
            return false;
        }
        std::string value;
        if (!Decode(raw, pos_, &value))
            return false;
        // Must run before the key is moved into the list. pos_ still stands at the value, so that
        // is where a duplicate is reported.
        for (const auto& attribute : attributes_)
            if (attribute.first == key) {
                Fail(pos_, "the attribute " + key + " is given twice");
                return false;
            }
        attributes_.emplace_back(std::move(key), std::move(value));
        pos_ = end + 1;
    }
}

XmlPullReader::Node XmlPullReader::StartTag()
{
    ++pos_;  // '<'
    offset_ = pos_;
    if (!ReadName(&name_))
        return Fail(pos_, "a start tag without a valid name");
    if (!ReadAttributes(false, &empty_))
        return Node::End;
    if (open_.empty() && rootEnded_)
        return Node::Element;  // a second top-level element: the caller refuses it
    // An empty element never enters the stack, since no end tag will take it off; as the root it
    // ends the document at once.
    if (empty_) {
        if (open_.empty())
            rootEnded_ = true;
    } else {
        open_.push_back(name_);
    }
    return Node::Element;
}

XmlPullReader::Node XmlPullReader::Instruction()
{
    pos_ += 2;  // "<?"
    offset_ = pos_;
    if (!ReadName(&name_))
        return Fail(pos_, "a processing instruction without a valid target");
    if (name_ == "xml") {
        bool ignored = false;
        return ReadAttributes(true, &ignored) ? Node::Declaration : Node::End;
    }
    const size_t end = bytes_.find("?>", pos_);
    if (end == std::string_view::npos)
        return Fail(offset_ - 2, "unexpected end of the file in a processing instruction");
    // Everything behind the target is kept undecoded, leading white space included: <?a b?> gives
    // the value " b".
    value_.assign(bytes_.substr(pos_, end - pos_));
    pos_ = end + 2;
    return Node::Instruction;
}

XmlPullReader::Node XmlPullReader::Doctype()
{
    pos_ += 9;  // "<!DOCTYPE"
    while (pos_ < bytes_.size() && IsSpace(bytes_[pos_]))
        ++pos_;
    offset_ = pos_;
    // Up to its '>', past an internal subset in brackets.
    int depth = 0;
    // In <!DOCTYPE a [<!ELEMENT a ANY>]> the first > is met at depth 1 and passed over; the last
    // one, back at depth 0, ends the search.
    for (; pos_ < bytes_.size(); ++pos_) {
        const char c = bytes_[pos_];
        if (c == '[')
            ++depth;
        else if (c == ']')
            --depth;
        else if (c == '>' && depth <= 0)
            break;
    }
    if (pos_ >= bytes_.size())
        return Fail(offset_, "unexpected end of the file in a DOCTYPE");
    ++pos_;
    return Node::Doctype;
}

// The name must equal the innermost open one byte for byte, so crossed tags such as <a><b></a>
// fail here. The stack is popped only once the closing > has been seen.
XmlPullReader::Node XmlPullReader::EndTag()
{
    pos_ += 2;  // "</"
    offset_ = pos_;
    if (!ReadName(&name_))
        return Fail(offset_, "an end tag without a valid name");
    if (open_.empty() || open_.back() != name_)
        return Fail(offset_, "Start-end tags mismatch");
    while (pos_ < bytes_.size() && IsSpace(bytes_[pos_]))
        ++pos_;
    if (pos_ >= bytes_.size() || bytes_[pos_] != '>')
        return Fail(pos_, "the end tag </" + name_ + "> is not closed with >");
    ++pos_;
    open_.pop_back();
    if (open_.empty())
        rootEnded_ = true;
    return Node::EndElement;
}

XmlPullReader::Node XmlPullReader::CharacterData()
{
    offset_ = pos_;
    // Without a further < find() gives npos, the largest size_t, and min() turns that into the end
    // of the input.
    const size_t end = std::min(bytes_.find('<', pos_), bytes_.size());
    const std::string_view raw = bytes_.substr(pos_, end - pos_);
    pos_ = end;
    // pos_ has already moved past the text, so faults are placed from offset_.
    if (!Decode(raw, offset_, &value_))
        return Node::End;
    return Node::Text;
}

}  // namespace tabor
