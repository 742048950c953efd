// Stored names shown on one line: control characters escaped, everything else
// (a backslash, letters of any script) as it is.
#include <gtest/gtest.h>

#include <string>

#include "platform/Text.h"

namespace {

TEST(EscapeControls, ControlCharactersAreEscapedAndNothingElse)
{
    struct Case {
        std::u16string name, shown;
    } cases[] = {
        {u"2N2222A", u"2N2222A"},
        {u"two\nlines", u"two\\nlines"},
        {u"back\rspace\ttab", u"back\\rspace\\ttab"},
        {u"\x1B[31mred", u"\\x1B[31mred"},
        {std::u16string(u"nul\0in", 6), u"nul\\x00in"},
        {u"del\x7F c1\x85", u"del\\x7F c1\\x85"},
        {u"line\u2028sep\u2029", u"line\\u2028sep\\u2029"},
        {u"C:\\path \u00b5A \u03a9 \u6f22", u"C:\\path \u00b5A \u03a9 \u6f22"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::EscapeControls(c.name), c.shown) << platform::ToUtf8(c.shown);
    EXPECT_EQ(platform::EscapeControls(std::string("a\nb\xc2\xb5")), "a\\nb\xc2\xb5");
}

}  // namespace
