// Number texts: what engineers type (with prefixes, units and either decimal
// separator) and the short display form (4 significant digits, SI prefix).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "family/quorvis/Quorvis.h"
#include "platform/LocaleFormat.h"
#include "platform/Text.h"

namespace quorvis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Longest text StrQimToFloat reads from an unbounded pointer.
constexpr size_t kMaxTextUnits = 4096;
// Exponents beyond this saturate; the value is out of range long before.
constexpr long kExponentLimit = 100000;
// The largest double, 1.7976931e308, at four significant digits rounded down.
constexpr int kLargestExponent = 308;
constexpr const char* kLargestDigits = "1797";

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u00A0' || c == u'\u202F' || c == u'\u2009'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Letters a unit may be written with: Latin and Greek letters, the degree and ohm signs.
bool IsUnitLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'\u00B0' || c == u'\u00B5' ||
           (c >= u'\u00C0' && c <= u'\u024F' && c != u'\u00D7' && c != u'\u00F7') ||
           (c >= u'\u0370' && c <= u'\u03FF') || c == u'\u2126';
}

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Power of ten of a one-letter SI prefix; false when the letter is none.
bool PrefixPower(char16_t c, int* power)
{
    switch (c) {
    case u'f': *power = -15; return true;
    case u'p': *power = -12; return true;
    case u'n': *power = -9; return true;
    case u'u':
    case u'\u00B5':  // micro sign
    case u'\u03BC':  // Greek mu
        *power = -6;
        return true;
    case u'm': *power = -3; return true;
    case u'k':
    case u'K': *power = 3; return true;
    case u'M': *power = 6; return true;
    case u'G': *power = 9; return true;
    case u'T': *power = 12; return true;
    default: return false;
    }
}

bool MatchesWord(std::u16string_view text, size_t pos, std::u16string_view lowerWord)
{
    if (text.size() - pos < lowerWord.size())
        return false;
    for (size_t k = 0; k < lowerWord.size(); ++k)
        if (Lower(text[pos + k]) != lowerWord[k])
            return false;
    return true;
}

bool OnlyBlanksFrom(std::u16string_view text, size_t pos)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    return pos == text.size();
}

// The power of ten of a mantissa's leading digit, plus one: 1 for "1.5" and "0001.5",
// 3 for "250", 0 for "0.5", -2 for ".005"; 0 for a mantissa of zeros only.
long DecimalExponent(std::string_view mantissa)
{
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos)
        return 0;
    if (first < point)
        return static_cast<long>(point - first);
    return -static_cast<long>(first - point - 1);
}

bool Parse(std::u16string_view text, double* value)
{
    size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-' || text[pos] == u'\u2212')) {
        negative = text[pos] != u'+';
        ++pos;
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
    }

    // The words that FloatToStrQim writes for values without digits.
    if (MatchesWord(text, pos, u"infinity") && OnlyBlanksFrom(text, pos + 8)) {
        *value = negative ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    if (MatchesWord(text, pos, u"inf") && OnlyBlanksFrom(text, pos + 3)) {
        *value = negative ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    if (MatchesWord(text, pos, u"nan") && OnlyBlanksFrom(text, pos + 3)) {
        *value = kNaN;
        return true;
    }

    // Mantissa, copied as ASCII for a correctly rounded conversion.
    std::string number;
    number.reserve(32);
    size_t digits = 0;
    bool separatorSeen = false;
    while (pos < text.size()) {
        const char16_t c = text[pos];
        if (IsDigit(c)) {
            number.push_back(static_cast<char>(c));
            ++digits;
        } else if ((c == u'.' || c == u',') && !separatorSeen) {
            number.push_back('.');
            separatorSeen = true;
        } else {
            break;
        }
        ++pos;
    }
    if (digits == 0)
        return false;

    long exponent = 0;
    if (pos < text.size() && (text[pos] == u'e' || text[pos] == u'E')) {
        size_t p = pos + 1;
        bool expNegative = false;
        if (p < text.size() && (text[p] == u'+' || text[p] == u'-' || text[p] == u'\u2212')) {
            expNegative = text[p] != u'+';
            ++p;
        }
        if (p < text.size() && IsDigit(text[p])) {
            while (p < text.size() && IsDigit(text[p])) {
                if (exponent < kExponentLimit)
                    exponent = exponent * 10 + (text[p] - u'0');
                ++p;
            }
            if (expNegative)
                exponent = -exponent;
            pos = p;
        } else {
            return false;  // an exponent mark without digits ("1e", "2E-")
        }
    }

    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    int prefix = 0;
    if (MatchesWord(text, pos, u"meg")) {
        prefix = 6;
        pos += 3;
    } else if (pos < text.size() && PrefixPower(text[pos], &prefix)) {
        ++pos;
    }
    while (pos < text.size() && IsUnitLetter(text[pos]))
        ++pos;
    if (!OnlyBlanksFrom(text, pos))
        return false;

    const long total = exponent + prefix;
    const long decimalExponent = DecimalExponent(number) + total;
    number.push_back('e');
    number += std::to_string(total);
    double magnitude = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), magnitude);
    if (error == std::errc::result_out_of_range) {
        // Out of range either way: the digits' own magnitude, not the exponent's sign,
        // says which ("2" and 308 zeros has none, "111...1e-50" a negative one).
        if (decimalExponent > 0)
            return false;  // beyond the largest double
        magnitude = 0.0;   // below the smallest: it is zero
    } else if (error != std::errc() || end != number.data() + number.size()) {
        return false;
    }
    if (!std::isfinite(magnitude))
        return false;
    *value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

bool ParseQimNumber(std::u16string_view text, double* value) noexcept
{
    double result = kNaN;
    bool ok = false;
    try {
        ok = Parse(text, &result);
    } catch (...) {
        ok = false;
    }
    if (!ok)
        result = kNaN;
    if (value != nullptr)
        *value = result;
    return ok;
}

std::u16string FormatQimNumber(double value, char16_t decimalSeparator)
{
    if (std::isnan(value))
        return u"NaN";
    if (std::isinf(value))
        return value > 0 ? u"Inf" : u"-Inf";
    if (value == 0.0)
        return u"0";

    // Round to 4 significant digits first, so that 999.96 becomes 1k, not 1000.
    char scientific[40];
    std::snprintf(scientific, sizeof scientific, "%.3e", std::fabs(value));
    // "d.ddde[+-]x..."
    const std::string text(scientific);
    std::string mantissaDigits = text.substr(0, 1) + text.substr(2, 3);
    const int exponent = std::stoi(text.substr(text.find('e') + 1));
    // The largest doubles would round up past the largest double (1.798e308 reads as
    // out of range): they are rounded down instead, so every finite text reads back.
    if (exponent == kLargestExponent && mantissaDigits > kLargestDigits)
        mantissaDigits = kLargestDigits;

    std::u16string out;
    if (value < 0)
        out.push_back(u'-');
    auto appendDigits = [&](int integerDigits) {
        std::string fraction = mantissaDigits.substr(static_cast<size_t>(integerDigits));
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        for (int k = 0; k < integerDigits; ++k)
            out.push_back(static_cast<char16_t>(mantissaDigits[static_cast<size_t>(k)]));
        if (!fraction.empty()) {
            out.push_back(decimalSeparator);
            for (char c : fraction)
                out.push_back(static_cast<char16_t>(c));
        }
    };

    if (exponent >= -15 && exponent < 15) {
        static constexpr char16_t kPrefixes[] = {u'f', u'p', u'n', u'\u00B5', u'm', 0, u'k', u'M', u'G', u'T'};
        const int group = static_cast<int>(std::floor(exponent / 3.0));
        appendDigits(1 + exponent - 3 * group);
        const char16_t prefix = kPrefixes[group + 5];
        if (prefix != 0)
            out.push_back(prefix);
    } else {
        appendDigits(1);
        out.push_back(u'e');
        for (char c : std::to_string(exponent))
            out.push_back(static_cast<char16_t>(c));
    }
    return out;
}

double StrQimToFloat(const char16_t* text) noexcept
{
    if (text == nullptr)
        return kNaN;
    const size_t length = platform::BoundedLength(text, kMaxTextUnits);
    if (length == kMaxTextUnits)
        return kNaN;  // no terminator within reason: not a number text
    double value = kNaN;
    ParseQimNumber(std::u16string_view(text, length), &value);
    return value;
}

void FloatToStrQim(double value, char16_t* buffer, int32_t maxChars) noexcept
{
    if (buffer == nullptr || maxChars <= 0)
        return;
    try {
        platform::BoundedText out(buffer, maxChars);
        const std::u16string text = FormatQimNumber(value, platform::DecimalSeparator());
        // A cut number would read as another number: it goes in whole or not at all.
        if (static_cast<int64_t>(text.size()) < maxChars)
            out.Append(text);
    } catch (...) {
        buffer[0] = u'\0';
    }
}

}  // namespace quorvis
