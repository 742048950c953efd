/*
 * Checks the conversions between UTF-8 and UTF-16 and the writer that appends to a fixed buffer.
 * Malformed input is replaced rather than rejected, and text that does not fit is cut so that the
 * terminator still has room.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Text.h"

using platform::BoundedText;
using platform::FromUtf8;
using platform::ToUtf8;

TEST(Utf8, RoundTripsEveryPlane)
{
    // The first four characters take one, two, three and four bytes in UTF-8.
    const std::string text = "Aé€😀ترانزستور晶體管ट्रांजिस्टर";
    EXPECT_EQ(ToUtf8(FromUtf8(text)), text);
    EXPECT_EQ(FromUtf8("😀").size(), 2u);  // a surrogate pair
}

TEST(Utf8, MalformedSequencesBecomeReplacementCharacters)
{
    struct Case {
        std::string bytes;
        std::u16string expected;
    };
    // Each bad sequence gives one U+FFFD however many bytes it has, and the valid letters around a
    // stray byte survive.
    const Case cases[] = {
        {std::string("\xC0\x80", 2), u"\uFFFD"},          // over-long U+0000
        {"\xE0\x80\xAF", u"\uFFFD"},                       // over-long '/'
        {"\xF0\x82\x82\xAC", u"\uFFFD"},                   // over-long euro sign
        {"\xED\xA0\x80", u"\uFFFD"},                       // a surrogate encoded
        {"\xF4\x90\x80\x80", u"\uFFFD"},                   // beyond U+10FFFF
        {"a\x80" "b", u"a\uFFFDb"},                        // stray continuation byte
        {"\xE2\x82", u"\uFFFD"},                           // cut short
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromUtf8(c.bytes), c.expected) << "bytes of length " << c.bytes.size();
}

TEST(BoundedText, NeverWritesPastTheCapacity)
{
    // The capacity counts the terminator: 5 keeps "abcd" and 6 is the first to hold all of
    // "abcde". At 0 or below, not even a terminator is written.
    for (int capacity : {-1, 0, 1, 4, 5, 6}) {
        char16_t buffer[8];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        BoundedText text(capacity > 0 ? buffer : buffer, capacity);
        text.Append(u"abcde");
        if (capacity <= 0) {
            EXPECT_EQ(buffer[0], u'#') << capacity;
            continue;
        }
        const std::u16string expected = std::u16string(u"abcde").substr(0, capacity - 1);
        EXPECT_EQ(std::u16string(buffer), expected) << capacity;
        for (int k = capacity; k < 8; ++k)
            EXPECT_EQ(buffer[k], u'#') << "capacity " << capacity << " index " << k;
    }
}

TEST(BoundedText, ContinuingAFullTextLeavesItUntouched)
{
    char16_t buffer[6] = {u'a', u'b', u'c', u'd', u'e', u'f'};  // no terminator within 5
    BoundedText text = BoundedText::Continue(buffer, 5);
    EXPECT_FALSE(text.Append(u"x"));
    EXPECT_EQ(std::u16string(buffer, 6), u"abcdef");

    char16_t room[8] = u"ab";
    BoundedText more = BoundedText::Continue(room, 5);
    // Two of the four units fit before the terminator, so they are written and Append still
    // returns false: false means cut, not unchanged.
    EXPECT_FALSE(more.Append(u"cdef"));
    EXPECT_EQ(std::u16string(room), u"abcd");
}
