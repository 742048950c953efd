// The text helpers of the SPICE writers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "spice/SpiceText.h"

namespace qimspice {
namespace {

TEST(SpiceText, NumbersReadBackBitForBit)
{
    // The comparison is exact, without a tolerance. The last two values are the smallest subnormal
    // and the largest finite double, where a lost digit would give zero or infinity.
    for (const double v : {1e-14, 0.3, 216.39694377624153, 1.000889703546091, -40.0, 26.85, 5e-324, 1.7976931348623157e308}) {
        const std::string text = Number(v);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
    }
    // Reading back alone would also accept 0.29999999999999999; these two ask for the short form.
    EXPECT_EQ(Number(0.3), "0.3");
    EXPECT_EQ(Number(1e-14), "1e-14");
}

TEST(SpiceText, NamesKeepWhatANetlistTakes)
{
    struct Case {
        const char* name;
        int record;
        const char* expected;
    } cases[] = {
        {"2N2222A", 1, "2N2222A"},
        {"MJE-13005", 8, "MJE-13005"},
        {"BC 547 B", 2, "BC_547_B"},
        {"Q(1)=x", 3, "Q_1__x"},
        {"", 4, "QIMTRA_4"},
        {"   ", 5, "QIMTRA_5"},
        {"\xc3\xa9t\xc3\xa9", 6, "__t__"},  // UTF-8 letters are not names a netlist takes
    };
    // Replacement goes byte by byte: in "Q(1)=x" the ")" and "=" each become "_", which gives
    // "Q_1__x", and a two-byte letter gives two. A name that is empty or blank falls back to the
    // record number.
    for (const Case& c : cases)
        EXPECT_EQ(SpiceName(c.name, c.record), c.expected) << c.name;
}

TEST(SpiceText, NamesInOneLibraryDifferBeyondCase)
{
    struct Case {
        std::vector<NamedRecord> records;
        std::vector<std::string> expected;
    } cases[] = {
        {{{"X", 1}, {"x", 2}}, {"X", "x_2"}},
        // The suffix of the second X would be a stored name.
        {{{"X_5", 1}, {"X", 2}, {"X", 5}}, {"X_5", "X", "X_5_2"}},
        {{{"Q_3", 1}, {"q", 2}, {"Q", 3}, {"q_3", 4}}, {"Q_3", "q", "Q_3_2", "q_3_4"}},
        {{{"", 1}, {"QIMTRA_1", 2}}, {"QIMTRA_1", "QIMTRA_1_2"}},
    };
    // In the second case the X of record 5 clashes with record 2 and would become X_5, but record
    // 1 holds that name, so a further suffix makes it X_5_2.
    for (const Case& c : cases)
        EXPECT_EQ(UniqueSpiceNames(c.records), c.expected) << c.expected[0];
}

TEST(SpiceText, CommentsStayOnTheirLine)
{
    // Each control character becomes one space, so "\r\t" leaves two.
    EXPECT_EQ(CommentText("NPN\nline two\r\tend"), "NPN line two  end");
    // The literal is split because "\xb0C" would be read as one hex escape, C being a hex digit.
    EXPECT_EQ(CommentText("25 \xc2\xb0" "C"), "25 \xc2\xb0" "C");
}

}  // namespace
}  // namespace qimspice
