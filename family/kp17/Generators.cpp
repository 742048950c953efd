/*
 * Turns a voltage generator, a current generator or a ground into calculation lines. Make gives
 * the component its label, box, terminals and default texts; EnterLines parses those texts and
 * writes one or two linked lines. Both look up the same constant plan by component number, so a
 * number without a plan is refused. EnterLines checks ranges and values before it writes, so a
 * refusal changes neither the arrays nor the counters.
 */
#include <charconv>
#include <cmath>
#include <string>

#include "family/kp17/Kp17.h"
#include "contract/SharedArray.h"
#include "platform/Text.h"

namespace kp17 {

namespace {

constexpr size_t kValueChars = 16;  // one ADonne entry

struct Link {
    uint16_t rank;  // offset from the rank counter on entry: 1 or 2
    uint8_t pin;
};

// One line to write. Its links are relative to the rank counter on entry: with *Rang at 10, {2, 0}
// becomes rank 12, pin 0.
struct LinePlan {
    uint16_t element;  // RNumCompo of the line
    int value;         // ADonne entry that gives RDonne[0], -1 for none
    Link links[2];
    int16_t hostPin[2];  // RABorn
};

// Voltage generator: source (pin 0 on the inner node, pin 1 the - terminal),
// then the series resistance (pin 0 on the inner node, pin 1 the + terminal).
constexpr LinePlan kVoltage[2] = {
    {LineVoltageSource, ValueSource, {{2, 0}, {1, 0}}, {-1, 1}},
    {LineResistor, ValueResistance, {{1, 0}, {2, 0}}, {-1, 0}},
};
// Current generator: parallel resistance between the terminals, then the
// source beside it, driving its current out of terminal 1.
constexpr LinePlan kCurrent[2] = {
    {LineResistor, ValueResistance, {{1, 1}, {1, 0}}, {0, 1}},
    {LineCurrentSource, ValueSource, {{1, 0}, {1, 1}}, {0, 1}},
};
// Ground: one line with both pins on the terminal.
constexpr LinePlan kGround[1] = {
    {LineGround, -1, {{1, 1}, {1, 0}}, {0, 0}},
};

struct Plan {
    const LinePlan* lines;
    int count;
};

bool PlanOf(uint16_t numCompo, Plan* plan)
{
    switch (numCompo) {
    case CompoVoltageGenerator: *plan = {kVoltage, 2}; return true;
    case CompoCurrentGenerator: *plan = {kCurrent, 2}; return true;
    case CompoGround: *plan = {kGround, 1}; return true;
    default: return false;
    }
}

std::u16string_view DefaultValue(uint16_t numCompo, int entry)
{
    if (entry == ValueSource)
        return DefaultSource;
    // Reached only for the two generators: the ground's plan has no value entry, and Make skips
    // the defaults for it.
    return numCompo == CompoVoltageGenerator ? DefaultSeries : DefaultParallel;
}

}  // namespace

// Accepts a decimal comma and blanks anywhere: "1 000,5" is read as 1000.5. "1,000.5" turns into
// "1.000.5" and is refused, because the whole text must be consumed. On refusal *value stays
// untouched.
bool ParseValue(std::u16string_view text, double* value)
{
    std::string ascii;
    for (char16_t c : text) {
        if (c == u' ' || c == u'\t')
            continue;
        if (c > 0x7F)
            return false;
        ascii.push_back(c == u',' ? '.' : static_cast<char>(c));
    }
    // std::from_chars does not accept a leading plus sign.
    if (!ascii.empty() && ascii.front() == '+')
        ascii.erase(0, 1);
    if (ascii.empty())
        return false;
    double parsed = 0.0;
    // The parse does not depend on the locale, but it reads "inf" and "nan" as numbers, hence the
    // isfinite test.
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed);
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

bool Make(uint16_t i, PTAc* A)
{
    if (A == nullptr || !SharedArray<AComposant>::InRange(*A, i))
        return false;
    AComposant& c = (*A)[i];
    Plan plan;
    if (!PlanOf(c.RNumCompo, &plan))
        return false;
    const bool ground = c.RNumCompo == CompoGround;
    platform::SetFieldText(c.RTypCompo, 10,
                           ground ? u"Gnd" : c.RNumCompo == CompoVoltageGenerator ? u"Vg" : u"Ig");
    c.BX = 16;
    c.BY = 16;
    c.RNbBorn = ground ? 1 : 2;
    c.RBorne[0].X = 8;
    c.RBorne[0].Y = 0;
    c.RBorne[0].Broche = 1;
    if (!ground) {
        c.RBorne[1].X = 8;
        c.RBorne[1].Y = 15;
        c.RBorne[1].Broche = 2;
        // Only empty entries get a default, so a value already entered survives another call.
        for (int entry : {ValueSource, ValueResistance})
            if (platform::FieldText(c.ADonne[entry], kValueChars).empty())
                platform::SetFieldText(c.ADonne[entry], kValueChars, DefaultValue(c.RNumCompo, entry));
    }
    return true;
}

bool EnterLines(uint16_t i, uint16_t* NumR, PTAc* A, PTRc* R, uint16_t* Rang)
{
    if (NumR == nullptr || A == nullptr || R == nullptr || Rang == nullptr ||
        !SharedArray<AComposant>::InRange(*A, i))
        return false;
    const AComposant& c = (*A)[i];
    Plan plan;
    if (!PlanOf(c.RNumCompo, &plan))
        return false;
    const int64_t first = *NumR;
    const int64_t last = first + plan.count - 1;
    // The rank test keeps the 16-bit sums below from wrapping: for two lines a *Rang of 65533
    // passes and 65534 is refused.
    if (!SharedArray<RComposant>::InRange(*R, first) || !SharedArray<RComposant>::InRange(*R, last) ||
        int64_t{*Rang} + plan.count > UINT16_MAX)
        return false;
    // Parsing finishes before the first line is written; a ground parses nothing and keeps 0.0.
    double values[2] = {0.0, 0.0};
    for (int k = 0; k < plan.count; ++k) {
        const int entry = plan.lines[k].value;
        if (entry < 0)
            continue;
        std::u16string_view text = platform::FieldText(c.ADonne[entry], kValueChars);
        if (text.empty())
            text = DefaultValue(c.RNumCompo, entry);
        if (!ParseValue(text, &values[k]))
            return false;
    }
    const uint16_t base = *Rang;
    for (int k = 0; k < plan.count; ++k) {
        const LinePlan& p = plan.lines[k];
        RComposant& line = (*R)[first + k];
        line.RComposant = CodeRes;
        line.RNumCompo = p.element;
        line.AffiCompo = i;
        line.LienCompo = 0;
        // With *Rang at 10, two lines get ranks 11 and 12, and *Rang leaves as 12, the last rank
        // used.
        line.RangCompo = static_cast<uint16_t>(base + 1 + k);
        line.RNbBorn = 2;
        for (int pin = 0; pin < 2; ++pin) {
            line.RBorne[pin].LienType = CodeRes;
            line.RBorne[pin].LienRang = static_cast<uint16_t>(base + p.links[pin].rank);
            line.RBorne[pin].LienBorne = p.links[pin].pin;
            line.RABorn[pin] = p.hostPin[pin];
        }
        // Cleared first, so that no data from an earlier use of the line remains in the entries
        // after 0.
        for (double& d : line.RDonne)
            d = 0.0;
        line.RDonne[0] = values[k];
    }
    *NumR = static_cast<uint16_t>(last);
    *Rang = static_cast<uint16_t>(base + plan.count);
    return true;
}

}  // namespace kp17
