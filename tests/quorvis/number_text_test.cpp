#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "family/quorvis/Quorvis.h"
#include "platform/LocaleFormat.h"
#include "platform/Text.h"

namespace {

std::u16string U(const char* utf8) { return platform::FromUtf8(utf8); }

// The numeric locale of this process for one test, the one before restored
// after it. FloatToStrQim writes the separator of the locale in force, and a
// test program runs its cases one after the other in one process when started
// by hand: a test must not rely on what an earlier one left. Windows takes the
// separator from the user's settings instead, which no test changes.
class NumericLocale {
public:
    explicit NumericLocale(const char* name)
    {
        const char* before = std::setlocale(LC_NUMERIC, nullptr);
        before_ = before != nullptr ? before : "C";
        set_ = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~NumericLocale() { std::setlocale(LC_NUMERIC, before_.c_str()); }
    NumericLocale(const NumericLocale&) = delete;
    NumericLocale& operator=(const NumericLocale&) = delete;
    bool Set() const { return set_; }

private:
    std::string before_;
    bool set_ = false;
};

TEST(NumberText, DisplayTextsReadEasily)
{
    struct Case {
        double value;
        const char* text;
    };
    // Rounding to four significant digits comes before the prefix is chosen: 999.96 rounds to 1000
    // and so reads "1k", while 9.999e14 still fits as "999.9T". Prefixes run from f to T; 1e15 and
    // 1e-18 fall outside and take an exponent. Negative zero loses its sign.
    const std::vector<Case> cases = {
        {2.6489e-4, "264.9µ"}, {1.0, "1"},         {25.0, "25"},        {0.0, "0"},          {-0.0, "0"},
        {999.96, "1k"},        {1500.0, "1.5k"},   {-0.00152, "-1.52m"}, {1e-18, "1e-18"},    {2.5e21, "2.5e21"},
        {1e15, "1e15"},        {9.999e14, "999.9T"}, {12345678.0, "12.35M"}, {0.1, "100m"},   {4.7e-9, "4.7n"},
        {3.3e-12, "3.3p"},     {1e-15, "1f"},      {2.2e9, "2.2G"},     {0.0259, "25.9m"},   {-1e-300, "-1e-300"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ToUtf8(quorvis::FormatQimNumber(c.value, u'.')), c.text) << c.value;
    EXPECT_EQ(platform::ToUtf8(quorvis::FormatQimNumber(1500.0, u',')), "1,5k");
    EXPECT_EQ(quorvis::FormatQimNumber(std::nan(""), u'.'), u"NaN");
    EXPECT_EQ(quorvis::FormatQimNumber(HUGE_VAL, u'.'), u"Inf");
    EXPECT_EQ(quorvis::FormatQimNumber(-HUGE_VAL, u'.'), u"-Inf");
}

TEST(NumberText, RoundTripsAtFourSignificantDigits)
{
    std::vector<double> values = {1.7e308, 6.02e23, 1e15, 9.9995e14, 4.7e9, 1.2e13, 1e6, 1234.5, 999.96, 25.0,
                                  1.0, 0.0259, 1e-3, 2.6489e-4, 2.2e-9, 4.7e-12, 3.3e-15, 1e-17, 1e-300};
    // 41 decades, so the values cross each prefix boundary and run into the exponent form at both
    // ends.
    for (int e = -20; e <= 20; ++e)
        values.push_back(1.23456789 * std::pow(10.0, e));
    // The count is taken before the loop because push_back grows the vector; testing against
    // values.size() would never end.
    const size_t positives = values.size();
    for (size_t k = 0; k < positives; ++k)
        values.push_back(-values[k]);
    for (char16_t separator : {u'.', u','}) {
        for (double v : values) {
            const std::u16string text = quorvis::FormatQimNumber(v, separator);
            double back = 0.0;
            ASSERT_TRUE(quorvis::ParseQimNumber(text, &back)) << platform::ToUtf8(text);
            // Half a unit in the fourth significant digit.
            EXPECT_LE(std::fabs(back - v), 5.0001e-4 * std::fabs(v)) << platform::ToUtf8(text);
            // Formatting is stable after one round: the value read back gives the same text, so
            // repeated display and re-entry cannot drift.
            EXPECT_EQ(quorvis::FormatQimNumber(back, separator), text);
        }
    }
    // NaN and the infinities need their own check, since a relative error bound means nothing for
    // them and NaN never equals itself.
    for (double special : {0.0, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        double back = 1.0;
        ASSERT_TRUE(quorvis::ParseQimNumber(quorvis::FormatQimNumber(special, u'.'), &back));
        EXPECT_TRUE(back == special || (std::isnan(back) && std::isnan(special)));
    }
}

TEST(NumberText, ReadsSeparatorsPrefixesAndUnits)
{
    struct Case {
        const char* text;
        double value;
    };
    const std::vector<Case> cases = {
        {"10mA", 10e-3},   {"1,5 kΩ", 1.5e3}, {"2.2e-3", 2.2e-3}, {"47n", 47e-9},    {" -3.3 V ", -3.3},
        {"+4,7µF", 4.7e-6}, {"4.7uF", 4.7e-6}, {"4.7μ", 4.7e-6},   {"10Meg", 10e6},   {"10 meg", 10e6},
        {"10MEGohm", 10e6}, {"10M", 10e6},     {"10m", 10e-3},     {"1K", 1e3},       {"2G", 2e9},
        {"3T", 3e12},      {"5p", 5e-12},     {"7f", 7e-15},      {".5", 0.5},       {"5.", 5.0},
        {"1e3k", 1e6},     {"25°C", 25.0},    {"1E+2", 100.0},    {"-1.5e-2 mV", -1.5e-5},
        {"100", 100.0},    {"0,0259", 0.0259}, {"1e-99999", 0.0}, {"\t12 \u00A0", 12.0},
        // The narrow no-break space and the thin space that typeset texts put between number and unit.
        {"\u202F4,7\u202FµF\u202F", 4.7e-6}, {"1.5\u2009kΩ", 1.5e3},
        // The minus sign U+2212 that typeset texts use, before the number and its exponent.
        {"\u22123,3 V", -3.3}, {"2.2e\u22123", 2.2e-3}, {"\u22121e\u22122 mA", -1e-5},
    };
    for (const Case& c : cases) {
        double value = 0.0;
        EXPECT_TRUE(quorvis::ParseQimNumber(U(c.text), &value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(quorvis::StrQimToFloat(U(c.text).c_str()), c.value) << c.text;
    }
    EXPECT_EQ(quorvis::StrQimToFloat(u"Inf"), HUGE_VAL);
    EXPECT_EQ(quorvis::StrQimToFloat(u"-inf"), -HUGE_VAL);
}

TEST(NumberText, BadTextIsNaNAndReported)
{
    const std::vector<const char*> bad = {"",     "   ",  "abc",  "1.2.3", "1,2.3", "--1",  "1e",  "2E-",
                                          "1 2",  "1k2",  "k",    "-",     ".",     "1e99999", "5 %", "0x10",
                                          "1..", "12abc3", "€5", "NaNx", "1\u202F000", "1\u2009000"};
    for (const char* text : bad) {
        double value = 0.0;
        EXPECT_FALSE(quorvis::ParseQimNumber(U(text), &value)) << text;
        EXPECT_TRUE(std::isnan(value)) << text;
        EXPECT_TRUE(std::isnan(quorvis::StrQimToFloat(U(text).c_str()))) << text;
    }
    EXPECT_TRUE(std::isnan(quorvis::StrQimToFloat(nullptr)));
    // A text without a terminator within reach is not read to its end.
    const std::u16string endless(5000, u'1');
    EXPECT_TRUE(std::isnan(quorvis::StrQimToFloat(endless.c_str())));
}

TEST(NumberText, FloatToStrQimHonoursTheCapacity)
{
    const NumericLocale c("C");
    ASSERT_TRUE(c.Set());
    const std::u16string text = quorvis::FormatQimNumber(2.6489e-4, platform::DecimalSeparator());
#ifndef _WIN32
    ASSERT_EQ(text, u"264.9\u00B5");
#endif
    const int32_t length = static_cast<int32_t>(text.size());
    constexpr char16_t kSentinel = u'#';

    struct Case {
        int32_t capacity;
        std::u16string expected;  // empty: only a terminator
        bool written;             // false: not even a terminator
    };
    const std::vector<Case> cases = {
        {0, u"", false}, {-5, u"", false}, {1, u"", true}, {length, u"", true}, {length + 1, text, true},
        {5000, text, true},
    };
    for (const Case& c : cases) {
        std::u16string buffer(5010, kSentinel);
        quorvis::FloatToStrQim(2.6489e-4, buffer.data(), c.capacity);
        if (!c.written) {
            EXPECT_EQ(buffer, std::u16string(5010, kSentinel)) << c.capacity;
            continue;
        }
        const size_t n = c.expected.size();
        EXPECT_EQ(buffer.substr(0, n), c.expected) << c.capacity;
        EXPECT_EQ(buffer[n], u'\0') << c.capacity;
        for (size_t k = n + 1; k < buffer.size(); ++k)
            ASSERT_EQ(buffer[k], kSentinel) << "capacity " << c.capacity << " wrote at " << k;
    }
    quorvis::FloatToStrQim(1.0, nullptr, 5000);  // a null buffer is never written
}

}  // namespace

#ifndef _WIN32
// Under a comma locale FloatToStrQim writes a comma and StrQimToFloat reads
// both forms; the C locale afterwards writes a point again.
TEST(NumberText, FloatToStrQimWritesTheSeparatorOfTheLocaleInForce)
{
    char16_t buffer[64];
    {
        const NumericLocale comma("de_DE.UTF-8");
        if (!comma.Set())
            GTEST_SKIP() << "no de_DE.UTF-8 locale here (.ci/reliability.sh generates it)";
        quorvis::FloatToStrQim(1500.0, buffer, 64);
        EXPECT_EQ(std::u16string(buffer), u"1,5k");
        EXPECT_EQ(quorvis::StrQimToFloat(u"1,5k"), 1500.0);
        EXPECT_EQ(quorvis::StrQimToFloat(u"1.5k"), 1500.0);
    }
    const NumericLocale c("C");
    ASSERT_TRUE(c.Set());
    quorvis::FloatToStrQim(1500.0, buffer, 64);
    EXPECT_EQ(std::u16string(buffer), u"1.5k");
}
#endif

TEST(NumberText, OutOfRangeDigitsAreNotANumberWhateverTheExponent)
{
    struct Case {
        std::string text;
        bool tooLarge;  // else too small: zero
    };
    // Digits and exponent are judged together: 312 nines with e-2 is about 1e310, above the
    // largest double, although the exponent alone is harmless.
    const std::vector<Case> cases = {
        {"2" + std::string(308, '0'), true},           // 2e308 written out
        {std::string(400, '1') + "e-50", true},        // about 1.1e349
        {"0." + std::string(400, '0') + "1e100", false},  // 1e-301: in range, read as it is
        {"1e309", true},
        {"0.00001e-320", false},
        {std::string(312, '9') + "e-2", true},
        {"1" + std::string(300, '0') + "e-700", false},
    };
    for (const Case& c : cases) {
        double value = 1.0;
        const bool read = quorvis::ParseQimNumber(U(c.text.c_str()), &value);
        if (c.tooLarge) {
            EXPECT_FALSE(read) << c.text.substr(0, 20);
            EXPECT_TRUE(std::isnan(value)) << c.text.substr(0, 20);
            EXPECT_TRUE(std::isnan(quorvis::StrQimToFloat(U(c.text.c_str()).c_str())));
        } else {
            EXPECT_TRUE(read) << c.text.substr(0, 20);
            EXPECT_GE(value, 0.0) << c.text.substr(0, 20);
            // The bound admits both zero and the 1e-301 case.
            EXPECT_LT(value, 1e-290) << c.text.substr(0, 20);
        }
    }
    // Still in range with many digits: read as the number they denote.
    double value = 0.0;
    ASSERT_TRUE(quorvis::ParseQimNumber(U(("1" + std::string(300, '0')).c_str()), &value));
    EXPECT_EQ(value, 1e300);
}

TEST(NumberText, EveryFiniteDoubleFormatsToAFiniteText)
{
    const double largest = std::numeric_limits<double>::max();
    // The largest double, about 1.79769e308, would round to 1.798e308, which overflows when read.
    // It is cut to 1.797e308 instead, an error of about 3.9e-4, still inside the tolerance.
    for (double v : {largest, -largest, std::nextafter(largest, 0.0), 1.79765e308, 1.7975e308, 1.7974e308}) {
        const std::u16string text = quorvis::FormatQimNumber(v, u'.');
        double back = 0.0;
        ASSERT_TRUE(quorvis::ParseQimNumber(text, &back)) << platform::ToUtf8(text);
        EXPECT_TRUE(std::isfinite(back)) << platform::ToUtf8(text);
        EXPECT_LE(std::fabs(back - v), 5.0001e-4 * std::fabs(v)) << platform::ToUtf8(text);
        EXPECT_EQ(quorvis::FormatQimNumber(back, u'.'), text);
    }
    EXPECT_EQ(quorvis::FormatQimNumber(largest, u'.'), u"1.797e308");
    EXPECT_EQ(quorvis::FormatQimNumber(1.7965e308, u'.'), u"1.797e308");  // ordinary rounding below
}
