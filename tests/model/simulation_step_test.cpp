// CalCompo's operation codes, the end-of-point pass, the rating messages and
// self-heating.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>
#include <string>

#include "model/SimulationStep.h"
#include "plugin/ModuleState.h"
#include "platform/LocaleFormat.h"
#include "platform/Text.h"
#include "tests/model/ModelFixture.h"
#include "tests/support/HostHarness.h"
#include "tests/support/LocaleText.h"

using modeltest::Diode;
using modeltest::ThermalAt;
using qimtest::Utf8;

namespace {

struct Lines8 : modeltest::SampleTransistor {
    Lines8()
    {
        Line(6, 0, {4});  // no kind of this component
        Vm[1] = 5, Vm[3] = -4.3, Vm[4] = 0.6, Vm[5] = -4.3;
        // In this table 35, 33, 31 and 23 are the limits on power, Vce, current and temperature,
        // and 24 is the thermal resistance in K/W. Zero switches a check off.
        for (int k : {23, 24, 31, 33, 35})
            Dpt(0)[k] = 0;  // no rating checks, no self-heating unless a test sets them
    }
};

}  // namespace

TEST(Operations, ThreeAndFourGiveZeroAndTouchNothing)
{
    for (uint16_t op : {3, 4}) {
        for (int line : {1, 4, 6, 99, -1}) {  // any line, even one outside R: nothing is read
            Lines8 c;
            // Values other than the expected results, so the 0 in iq must have been written by the
            // call and the -3 in ok must have been left alone.
            double iq = 5;
            int16_t ok = -3;
            EXPECT_FALSE(c.CalAt(op, line, line, &iq, &ok));
            EXPECT_EQ(iq, 0.0);
            EXPECT_EQ(ok, -3);
            for (int k = 0; k < 8; ++k) {
                EXPECT_EQ(c.Ai[k], 0.0);
                EXPECT_EQ(c.Vi[k], 0.0);
            }
            EXPECT_TRUE(c.Lines().empty());
        }
    }
}

// Operations 1 and 2 evaluate the line alike and store both Vi and Ai; they differ only in which
// of the two iq receives.
TEST(Operations, OneHandsBackTheVoltageAndTwoTheCurrent)
{
    const modeltest::SampleLineValues& v = modeltest::kSampleLines;
    const double expected = Diode(0.6, ThermalAt(modeltest::ReferenceTempC).Ut, v.IS, v.BetaF, v.n, v.ISlBe, v.nlBe);
    Lines8 c;
    double iq = 0;
    ASSERT_FALSE(c.Cal(1, 4, &iq));
    EXPECT_EQ(iq, 0.6);
    EXPECT_EQ(c.Vi[4], 0.6);
    EXPECT_NEAR(c.Ai[4], expected, 1e-13 * expected);

    // A second fixture, because the first already holds Vi[4] and Ai[4] from operation 1 and would
    // satisfy the checks below by itself.
    Lines8 d;
    ASSERT_FALSE(d.Cal(2, 4, &iq));
    EXPECT_NEAR(iq, expected, 1e-13 * expected);
    EXPECT_EQ(d.Vi[4], 0.6);
    EXPECT_EQ(d.Ai[4], iq);
}

TEST(Operations, FiveStoresTheCurrentAndTellsWhatTheLineKeeps)
{
    struct Case {
        int line;
        int16_t ok;
    };
    for (const Case& k : {Case{5, 3}, Case{4, 4}, Case{3, 4}, Case{1, 4}}) {
        Lines8 c;
        double iq = 0;
        int16_t ok = 0;
        char16_t ano[32] = u"";
        ASSERT_FALSE(c.Cal(5, k.line, &iq, &ok, ano, 32)) << k.line;
        EXPECT_EQ(ok, k.ok) << k.line;
        EXPECT_EQ(c.Ai[k.line], iq) << k.line;
        EXPECT_EQ(c.Vi[k.line], 0.0) << "operation 5 does not write Vi";
        EXPECT_EQ(ano[0], u'\0');
    }
}

// Operation 6 answers ok = 4 without looking at the line's kind, and unknown codes change neither
// ok nor iq. Operations 1, 2 and 5 do evaluate the line, so on kind 4 they return true and report
// one message.
TEST(Operations, SixAndTheOthers)
{
    Lines8 c;
    double iq = 9;
    int16_t ok = 0;
    EXPECT_FALSE(c.Cal(6, 6, &iq, &ok));  // the kind-4 line is not evaluated
    EXPECT_EQ(ok, 4);
    EXPECT_EQ(iq, 9.0);
    for (uint16_t op : {0, 7, 100, 65535}) {
        ok = -1;
        EXPECT_FALSE(c.Cal(op, 6, &iq, &ok));
        EXPECT_EQ(ok, -1);
        EXPECT_EQ(iq, 9.0);
    }
    EXPECT_TRUE(c.Lines().empty());
    for (uint16_t op : {1, 2, 5}) {
        // Emptied for each operation, so the count of one message below belongs to this call
        // alone.
        c.window.Clear();
        EXPECT_TRUE(c.Cal(op, 6, &iq, &ok));
        ASSERT_EQ(c.Lines().size(), 1u);
        EXPECT_EQ(c.Lines()[0], "0101;QimTra.dll;RDonne[0]<>2, error = 30");
    }
}

// Each call passes a language different from the one before, so a value left over from the
// previous call can't pass. Operations 6 and 3 store it too, although they evaluate nothing.
TEST(Operations, EveryCallStoresTheLanguage)
{
    Lines8 c;
    double iq = 0;
    int16_t ok = 0;
    c.Cal(6, 1, &iq, &ok, nullptr, 0, 25, 1e-6, 12);
    EXPECT_EQ(qimtra::CurrentLanguage(), 12);
    c.Cal(3, 1, &iq, &ok, nullptr, 0, 25, 1e-6, 7);
    EXPECT_EQ(qimtra::CurrentLanguage(), 7);
    c.Cal(2, 1, &iq, &ok, nullptr, 0, 25, 1e-6, 9);
    EXPECT_EQ(qimtra::CurrentLanguage(), 9);
}

TEST(RatingValue, ZeroPointZeroZeroEMinusZeroForm)
{
    struct Case {
        double value;
        char16_t separator;
        const char* text;
    };
    const Case cases[] = {
        {12.345, u'.', "1.23e1"},   {-0.00152, u'.', "-1.52e-3"}, {0.0, u'.', "0.00e0"},
        {1.0, u'.', "1.00e0"},      {9.996, u'.', "1.00e1"},      {125.0, u'.', "1.25e2"},
        {-7.0, u'.', "-7.00e0"},    {1e-300, u'.', "1.00e-300"},  {2.5e17, u'.', "2.50e17"},
        {12.345, u',', "1,23e1"},   {0.1, u',', "1,00e-1"},
    };
    for (const Case& k : cases) {
        char16_t out[32];
        const std::u16string_view text = qimtra::FormatRatingValue(k.value, k.separator, out);
        // A string_view need not end in a null, so it is copied into a string before c_str() is
        // taken.
        EXPECT_EQ(Utf8(std::u16string(text).c_str()), k.text) << k.value;
    }
}

// The same form as printf's "%.2e" writes it (exponent without '+' and leading
// zeros), on values of every kind: random bit patterns, three-digit halfway
// points and their neighbours, carries into the next power of ten.
TEST(RatingValue, DigitsAgreeWithPrintfOnEveryKindOfValue)
{
    // A fixed seed repeats the same bit patterns on each run, so a reported difference can be
    // reproduced.
    std::mt19937_64 random(1224);
    std::vector<double> values;
    for (int k = 0; k < 100000; ++k) {
        const uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // Random bits can also form infinities and NaNs, which have no digits to compare.
        if (std::isfinite(v))
            values.push_back(v);
    }
    // The range reaches from subnormal values near 1e-320 to just below the largest double:
    // 9.995e305 is still finite. The mantissas lie at or beside rounding limits, such as 1.235
    // between 1.23 and 1.24, and 9.995 where the carry begins.
    for (int e = -320; e <= 305; ++e)
        for (const double m : {1.0, 1.235, 1.245, 9.995, 9.9949999, 9.99500001, -4.565}) {
            const double v = m * std::pow(10.0, e);
            values.push_back(v);
            values.push_back(std::nextafter(v, 0.0));
            values.push_back(std::nextafter(v, HUGE_VAL));
        }
    for (const double v : {1.125, 0.375, 2.5e-3, 1234.5, -0.0})
        values.push_back(v);
    // Any bits between 1e-30 and 1e12, the ratings' usual range.
    std::uniform_real_distribution<double> decade(-30.0, 12.0);
    for (int k = 0; k < 100000; ++k)
        values.push_back((k % 2 == 0 ? 1.0 : -1.0) * std::pow(10.0, decade(random)));
    int differences = 0;
    for (const double v : values) {
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.2e", v);
        std::string expected = printed;
        const size_t e = expected.find('e');
        // Turns printf's exponent into the short form: "1.23e+05" becomes "1.23e5" and "-1.52e-03"
        // becomes "-1.52e-3". The loop stops at one character, so "e+00" keeps a single 0.
        std::string exponent = expected.substr(e + 1);
        const bool below = exponent[0] == '-';
        exponent = exponent.substr(1);
        while (exponent.size() > 1 && exponent[0] == '0')
            exponent.erase(0, 1);
        expected = expected.substr(0, e + 1) + (below ? "-" : "") + exponent;
        char16_t out[32];
        const std::string text = Utf8(std::u16string(qimtra::FormatRatingValue(v, u'.', out)).c_str());
        // The count rises with each mismatch, but only the first ten are printed, so a broad
        // failure stays readable.
        if (text != expected && ++differences <= 10)
            ADD_FAILURE() << std::hexfloat << v << ": " << expected << " but " << text;
    }
    EXPECT_EQ(differences, 0) << "of " << values.size() << " values";
}

namespace {

// A core of 0.1 A: q1 near 0.5 and q2 near 0 (huge Early voltages and knee
// currents) make qb near 1, and eF = 1e13 gives IS eF = 0.1 A.
struct HotCore : Lines8 {
    // `vce` < 0 turns the core round: the base-collector junction carries the
    // forward bias and the core's voltage and current are negative.
    explicit HotCore(double vce = 10)
    {
        double* d = Dpt(0);
        d[26] = d[27] = 1e12;
        d[41] = d[42] = 1e12;
        // The voltage whose exponential is 1e13: Ut ln(1e13), at 300 K about 0.025875 x 29.93 =
        // 0.775 V. It holds only at the reference temperature, so a test that changes Par2[0]
        // first gets another current.
        const double forward = static_cast<double>(ThermalAt(modeltest::ReferenceTempC).Ut) * std::log(1e13);
        Vm[vce >= 0 ? 4 : 3] = forward;
        Vm[vce >= 0 ? 3 : 4] = -std::fabs(vce);
        Vm[1] = vce;
    }
    // Runs operation 5 on the core line and returns the text, which begins with `before`. `n` is
    // the capacity told to the callee and must not exceed the 1100 units of the buffer. The pass
    // also updates Par2[0], so a second call on the same object starts from the new temperature.
    std::string EndOfPoint(int32_t n = 1000, double Ta = 25, const char16_t* before = u"", uint16_t lang = 9)
    {
        std::u16string buffer(before);
        buffer.resize(1100, u'\0');
        double iq = 0;
        int16_t ok = 0;
        EXPECT_FALSE(Cal(5, 1, &iq, &ok, buffer.data(), n, Ta, 1e-6, lang));
        EXPECT_EQ(ok, 4);
        return Utf8(buffer.c_str());
    }
};

using qimtest::WithLocaleSeparator;

}  // namespace

// Limits are compared with magnitudes, yet the messages show Vce and the current with their sign;
// power is shown positive in both directions.
TEST(Ratings, EachCoreLimitOnItsOwnAndAllFourInTheirOrderInBothDirections)
{
    // The core carries 10 V and 0.1 A, or -10 V and -0.1 A: 1 W either way,
    // which a thermal resistance of 100 K/W turns into 125 degC.
    struct Case {
        const char* name;
        double vce;
        double PMax, VceMax, IcMax, TMax;
        const char* messages;
    };
    const Case cases[] = {
        {"power", 10, 0.5, 0, 0, 0, "(P) 1.00e0;"},
        {"voltage", 10, 0, 5, 0, 0, "(Vce) 1.00e1;"},
        {"current", 10, 0, 0, 0.05, 0, "(I) 1.00e-1;"},
        {"temperature", 10, 0, 0, 0, 100, "(Tp) 1.25e2;"},
        {"all four", 10, 0.5, 5, 0.05, 100, "(P) 1.00e0;(Vce) 1.00e1;(I) 1.00e-1;(Tp) 1.25e2;"},
        {"below every limit", 10, 2, 20, 0.2, 150, ""},
        {"negative: power", -10, 0.5, 0, 0, 0, "(P) 1.00e0;"},
        {"negative: voltage", -10, 0, 5, 0, 0, "(Vce) -1.00e1;"},
        {"negative: current", -10, 0, 0, 0.05, 0, "(I) -1.00e-1;"},
        {"negative: all four", -10, 0.5, 5, 0.05, 100, "(P) 1.00e0;(Vce) -1.00e1;(I) -1.00e-1;(Tp) 1.25e2;"},
        {"negative: below every limit", -10, 2, 20, 0.2, 150, ""},
    };
    for (const Case& k : cases) {
        HotCore c(k.vce);
        double* d = c.Dpt(0);
        d[35] = k.PMax, d[33] = k.VceMax, d[31] = k.IcMax, d[23] = k.TMax;
        d[24] = 100;  // K/W
        std::string expected;
        // Cuts the row's short form at each ';' and puts the sentence before each piece. A row's
        // text must end in ';': otherwise find gives npos, end wraps to 0 and the loop never
        // advances.
        for (std::string_view rest = k.messages; !rest.empty();) {
            const size_t end = rest.find(';') + 1;
            expected += "Transistor Tra3 was destroyed " + std::string(rest.substr(0, end));
            rest.remove_prefix(end);
        }
        EXPECT_EQ(c.EndOfPoint(), WithLocaleSeparator(expected)) << k.name;
        EXPECT_NEAR(c.Ai[1], k.vce / 100, 1e-6) << k.name;
        // Holds in the rows without a temperature limit as well, since self-heating depends on the
        // thermal resistance and not on TMax. The current was still that of the temperature before
        // the pass, hence 0.1 A.
        EXPECT_NEAR(c.Par2[0], 125, 1e-3) << k.name << ": 25 degC + 1 W x 100 K/W";
    }
}

TEST(Ratings, MessagesAreInTheCallersLanguageAndAppendToTheText)
{
    HotCore c;
    c.Dpt(0)[33] = 5;
    EXPECT_EQ(c.EndOfPoint(1000, 25, u"x;", 12), WithLocaleSeparator("x;Le Transistor Tra3 a été détruit (Vce) 1.00e1;"));
}

TEST(Ratings, ALimitIsExceededOnlyWhenStrictlyGreater)
{
    HotCore c;
    // Ambient and component at one temperature: every pass evaluates alike.
    const double Ta = modeltest::ReferenceTempC;
    // This first pass only supplies the current, from which the limit is built to the last bit.
    // With no thermal resistance the pass sets the component to Ta, so any other ambient would
    // change the current in the next pass.
    c.EndOfPoint(1000, Ta);
    const double P = std::fabs(10 * c.Ai[1]);
    c.Dpt(0)[35] = P;
    EXPECT_EQ(c.EndOfPoint(1000, Ta), "");
    // One step below the computed power is enough to trigger the message.
    c.Dpt(0)[35] = std::nextafter(P, 0.0);
    EXPECT_NE(c.EndOfPoint(1000, Ta), "");
}

TEST(Ratings, NoThermalResistanceResetsTheTemperatureToAmbient)
{
    HotCore c;
    c.Par2[0] = 80;
    c.EndOfPoint(1000, 31.5);
    EXPECT_EQ(c.Par2[0], 31.5);
}

TEST(Ratings, TheTemperatureIsCheckedAfterSelfHeating)
{
    HotCore c;
    c.Dpt(0)[24] = 100;
    c.Dpt(0)[23] = 120;
    // 300 K is about 26.85 degC, under the limit of 120; the pass raises it to 25 + 1 W x 100 K/W
    // = 125.
    c.Par2[0] = modeltest::ReferenceTempC;  // below the limit before the pass, above it after
    EXPECT_EQ(c.EndOfPoint(), WithLocaleSeparator("Transistor Tra3 was destroyed (Tp) 1.25e2;"));
}

TEST(Ratings, JunctionVoltageAboveItsMaximum)
{
    Lines8 c;
    c.Vm[4] = -7;  // limit RDonne[5] = 6
    c.Vm[3] = -80; // limit 75; deep breakdown
    // Shared by the three calls, which append to it, so the messages stand in the order of the
    // calls: junction 4 before junction 3.
    char16_t ano[200] = u"";
    double iq = 0;
    int16_t ok = 0;
    ASSERT_FALSE(c.Cal(5, 4, &iq, &ok, ano, 200));
    ASSERT_FALSE(c.Cal(5, 3, &iq, &ok, ano, 200));
    c.Vm[5] = -100;
    ASSERT_FALSE(c.Cal(5, 5, &iq, &ok, ano, 200));  // a capacitance line has no check
    EXPECT_EQ(Utf8(ano), WithLocaleSeparator("Transistor Tra3 was destroyed (V) -7.00e0;"
                                       "Transistor Tra3 was destroyed (V) -8.00e1;"));
}

TEST(Ratings, TheTextNeverGrowsPastTheCapacity)
{
    const std::string full = WithLocaleSeparator("Transistor Tra3 was destroyed (P) 1.00e0;"
                                           "Transistor Tra3 was destroyed (Vce) 1.00e1;");
    // The first message has 41 characters. Capacity 41 cuts its ';', 42 just holds it with the
    // terminator, 43 admits one character of the second, and 1 leaves room for the terminator
    // alone.
    for (int32_t n : {1, 2, 20, 41, 42, 43, 60, 200}) {
        HotCore c;
        c.Dpt(0)[35] = 0.5;
        c.Dpt(0)[33] = 5;
        std::u16string buffer(300, u'#');
        buffer[0] = u'\0';
        double iq = 0;
        int16_t ok = 0;
        ASSERT_FALSE(c.Cal(5, 1, &iq, &ok, buffer.data(), n));
        const std::string text = Utf8(buffer.c_str());
        const size_t room = static_cast<size_t>(n - 1);
        // substr stops at the end of the string, so for 200 the whole text of both messages is
        // expected.
        EXPECT_EQ(text, full.substr(0, room)) << "N = " << n;
        // Nothing is written past the terminator within the capacity.
        for (size_t k = static_cast<size_t>(n); k < buffer.size(); ++k)
            ASSERT_EQ(buffer[k], u'#') << "N = " << n << ", unit " << k;
    }
}

TEST(Ratings, AFullTextReceivesNothing)
{
    // The text already has 5 units and a terminator: 6 is exactly full, while 5 and 0 are less
    // than it occupies. No room may be computed as negative and then used as a large size.
    for (int32_t n : {0, 5, 6}) {
        HotCore c;
        c.Dpt(0)[35] = 0.5;
        std::u16string buffer = u"abcde";
        buffer.resize(20, u'#');
        buffer[5] = u'\0';
        double iq = 0;
        int16_t ok = 0;
        ASSERT_FALSE(c.Cal(5, 1, &iq, &ok, buffer.data(), n));
        // The length 7 is given because the literal contains a null, at which the constructor
        // would otherwise stop. The '#' after it shows that the terminator was not moved.
        EXPECT_EQ(buffer.substr(0, 7), std::u16string(u"abcde\0#", 7)) << "N = " << n;
    }
}
