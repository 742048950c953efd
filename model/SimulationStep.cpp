#include "model/SimulationStep.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "model/CallContract.h"
#include "model/DeviceEquations.h"
#include "model/LineResolution.h"
#include "model/ModelReports.h"
#include "contract/SharedArray.h"
#include "platform/DecimalDigits.h"
#include "platform/LocaleFormat.h"
#include "platform/Text.h"
#include "model/TransistorFields.h"

namespace qimtra {

namespace {

constexpr char16_t kWhere[] = u"CalCompo";

bool EndOfPoint(const ResolvedLine& rl, double current, TI Vm, TI Ai, TI Par2, int32_t i1, double Ta, char16_t* Ano,
                int32_t N, double* iq, int16_t* Ok)
{
    const double kind = rl.line->RDonne[JunctionSlot::Kind];
    const double V = Vm[i1];
    const AComposant& owner = *rl.owner;
    if (kind == KindCore) {
        const double* Dpt = rl.inputs.Dpt;
        const double P = std::fabs(V * current);
        const double temperature = Ta + P * Dpt[Field::RTh];
        if (!std::isfinite(temperature)) {
            ReportCall(kWhere, ComponentName(owner) + ", transport core (line " + std::to_string(rl.name.line) +
                                   "): temperature Ta + P x Dpt[24] is not a finite number (Ta = " +
                                   NumberText(Ta) + ", P = " + NumberText(P) + " W, Dpt[24] = " +
                                   NumberText(Dpt[Field::RTh]) + ")");
            return true;
        }
        Ai[i1] = current;
        *iq = current;
        if (Dpt[Field::PMax] != 0.0 && P > Dpt[Field::PMax])
            AppendRating(Ano, N, owner, TextPower, P);
        if (Dpt[Field::VceMax] != 0.0 && std::fabs(V) > Dpt[Field::VceMax])
            AppendRating(Ano, N, owner, TextCoreVoltage, V);
        if (Dpt[Field::IcMax] != 0.0 && std::fabs(current) > Dpt[Field::IcMax])
            AppendRating(Ano, N, owner, TextCurrent, current);
        Par2[rl.affi] = temperature;
        if (Dpt[Field::TMax] != 0.0 && temperature > Dpt[Field::TMax])
            AppendRating(Ano, N, owner, TextTemperature, temperature);
    } else {
        Ai[i1] = current;
        *iq = current;
        const double limit = rl.line->RDonne[JunctionSlot::VMax];
        if (kind == KindJunction && limit != 0.0 && std::fabs(V) > limit)
            AppendRating(Ano, N, owner, TextJunctionVoltage, V);
    }
    *Ok = EndOfPointCode(kind);
    return false;
}

// The solver's usual call, operation 1 or 2 with every index in range and no
// guard failing, evaluated without any of the reporting machinery. False when
// anything is amiss: nothing has been written then but hints, and the checked
// path below evaluates again, writes the same hints and reports.
[[gnu::always_inline]] inline bool EvaluateQuietly(uint16_t Op, PTAc* A, PTRc* R, int32_t i, TI* Ai, TI* Vi,
                                                   double* iq, TI* Vm, int32_t i1, TI* Par, TI* Par2, double T,
                                                   TA* TY)
{
    if (iq == nullptr) [[unlikely]]
        return false;
    const CallArrays c{kWhere, ArrayOf(A), ArrayOf(R), ArrayOf(Vm), ArrayOf(Par2), ArrayOf(Par), ArrayOf(TY),
                       true, true};
    // The thermal voltage heads the whole dependency chain: it is started as
    // soon as the owner's temperature may be read, beside the other checks.
    if (!SharedArray<RComposant>::InRange(c.R, i)) [[unlikely]]
        return false;
    // AffiCompo selects the element of Par2 that holds the temperature, so both indexes must be
    // checked before that element is read.
    const int32_t affi = c.R[i].AffiCompo;
    if (!SharedArray<double>::InRange(c.Par2, affi)) [[unlikely]]
        return false;
    Evaluation e;
    // Started before ResolveLine has accepted the line; if that declines, e is dropped and nothing
    // has to be undone.
    StartEvaluation(c.Par2[affi], e);
    ResolvedLine rl;
    if (!ResolveLine<DeclineBreach>(c, i, i1, rl)) [[unlikely]]
        return false;
    const TI ai = ArrayOf(Ai);
    const TI vi = ArrayOf(Vi);
    if (!SharedArray<double>::InRange(ai, i1) || !SharedArray<double>::InRange(vi, i1)) [[unlikely]]
        return false;
    // T comes with the call and not from the arrays, so it is added to the resolved inputs before
    // the evaluation uses them.
    rl.inputs.T_s = T;
    if (EvaluateStarted(rl.inputs, e) != Outcome::Done) [[unlikely]]
        return false;
    // No check remains after this point, so the outputs are written together. Ai receives the
    // current for both operations; only iq differs, with the voltage for operation 1 and the
    // current for operation 2.
    const double V = rl.inputs.V_V;
    vi[i1] = V;
    ai[i1] = e.result;
    *iq = Op == OpEvaluateVoltage ? V : e.result;
    return true;
}

// Operation 5 without the reporting machinery: the same resolution and
// evaluation as the checked path below, then the end of the point. False when
// anything is amiss before the end of the point, and nothing has been written
// then but hints: the checked path evaluates again and reports. True with the
// end of the point's own result in `failed`.
[[gnu::always_inline]] inline bool EndOfPointQuietly(PTAc* A, PTRc* R, int32_t i, TI* Ai, double* iq, TI* Vm,
                                                     int32_t i1, TI* Par, TI* Par2, double Ta, double T,
                                                     char16_t* Ano, int32_t N, TA* TY, int16_t* Ok, bool* failed)
{
    if (iq == nullptr || Ok == nullptr || N < 0) [[unlikely]]
        return false;
    const CallArrays c{kWhere, ArrayOf(A), ArrayOf(R), ArrayOf(Vm), ArrayOf(Par2), ArrayOf(Par), ArrayOf(TY),
                       true, true};
    ResolvedLine rl;
    if (!ResolveLine<DeclineBreach>(c, i, i1, rl)) [[unlikely]]
        return false;
    const TI ai = ArrayOf(Ai);
    if (!SharedArray<double>::InRange(ai, i1)) [[unlikely]]
        return false;
    rl.inputs.T_s = T;
    Evaluation e;
    if (EvaluateLine(rl.inputs, e) != Outcome::Done) [[unlikely]]
        return false;
    *failed = EndOfPoint(rl, e.result, c.Vm, ai, c.Par2, i1, Ta, Ano, N, iq, Ok);
    return true;
}

// The checked path: operation 5, and operations 1 and 2 when the quiet path
// declined. Out of line, so that the solver's usual call keeps a small frame.
[[gnu::noinline]] bool Evaluate(uint16_t Op, PTAc* A, PTRc* R, int32_t i, TI* Ai, TI* Vi, double* iq, TI* Vm,
                               int32_t i1, TI* Par, TI* Par2, double Ta, double T, char16_t* Ano, int32_t N, TA* TY,
                               int16_t* Ok)
{
    // Ok is required for operation 5 alone, since the solver's evaluations never write it.
    if (iq == nullptr || (Op == OpEndOfPoint && Ok == nullptr)) {
        ReportCall(kWhere, iq == nullptr ? "no iq variable" : "no Ok variable");
        return true;
    }
    // Only the rating messages use N, so operations 1 and 2 accept any value of it.
    if (Op == OpEndOfPoint && N < 0) {
        ReportCall(kWhere, "negative text capacity N = " + std::to_string(N));
        return true;
    }
    const CallArrays c{kWhere, ArrayOf(A), ArrayOf(R), ArrayOf(Vm), ArrayOf(Par2), ArrayOf(Par), ArrayOf(TY),
                       true, true};
    ResolvedLine rl;
    if (!ResolveLine(c, i, i1, rl))
        return true;
    const TI ai = ArrayOf(Ai);
    const TI vi = ArrayOf(Vi);
    if (!SharedArray<double>::InRange(ai, i1)) {
        ReportOutside(kWhere, CallArray::Ai, i1, SharedArray<double>::Count(ai));
        return true;
    }
    // The end-of-point pass does not write Vi, so its index matters only to the other operations.
    if (Op != OpEndOfPoint && !SharedArray<double>::InRange(vi, i1)) {
        ReportOutside(kWhere, CallArray::Vi, i1, SharedArray<double>::Count(vi));
        return true;
    }
    rl.inputs.T_s = T;

    double current = 0.0;
    // A true result means failure, and rl.name lets the message identify the line. The outputs are
    // still untouched at this point.
    if (CalEquaTr(rl.inputs, current, rl.name))
        return true;
    if (Op == OpEndOfPoint)
        return EndOfPoint(rl, current, c.Vm, ai, c.Par2, i1, Ta, Ano, N, iq, Ok);
    vi[i1] = c.Vm[i1];
    ai[i1] = current;
    *iq = Op == OpEvaluateVoltage ? c.Vm[i1] : current;
    return false;
}

// The checked path after the quiet path declined: a breach or a failure to
// report. Cold, so that the compiler takes every way into it as rare and lays
// out and optimises the quiet path as the one that runs.
[[gnu::cold]] [[gnu::noinline]] bool EvaluateDeclined(uint16_t Op, PTAc* A, PTRc* R, int32_t i, TI* Ai, TI* Vi,
                                                      double* iq, TI* Vm, int32_t i1, TI* Par, TI* Par2, double Ta,
                                                      double T, char16_t* Ano, int32_t N, TA* TY, int16_t* Ok)
{
    return Evaluate(Op, A, R, i, Ai, Vi, iq, Vm, i1, Par, Par2, Ta, T, Ano, N, TY, Ok);
}

}  // namespace

std::u16string_view FormatRatingValue(double value, char16_t separator, char16_t (&out)[32])
{
    // The three digits of "%.2e" from one scaling; the exact way for the rest.
    platform::DecimalDigits rounded;
    // The value arrives as a three-digit integer and a decimal exponent: -0.00152 gives 152 and
    // -3, written as -1.52e-3. The sign is taken from value itself.
    if (platform::RoundedDecimalDigits(value, 3, &rounded)) {
        size_t n = 0;
        if (value < 0.0)
            out[n++] = u'-';
        out[n++] = static_cast<char16_t>(u'0' + rounded.digits / 100);
        out[n++] = separator;
        out[n++] = static_cast<char16_t>(u'0' + rounded.digits / 10 % 10);
        out[n++] = static_cast<char16_t>(u'0' + rounded.digits % 10);
        out[n++] = u'e';
        int exponent = rounded.exponent;
        if (exponent < 0) {
            out[n++] = u'-';
            exponent = -exponent;
        }
        // Leading zeros are left out: exponent 5 takes one digit, 12 takes two, and 105 takes
        // three, its middle 0 included.
        if (exponent >= 100)
            out[n++] = static_cast<char16_t>(u'0' + exponent / 100);
        if (exponent >= 10)
            out[n++] = static_cast<char16_t>(u'0' + exponent / 10 % 10);
        out[n++] = static_cast<char16_t>(u'0' + exponent % 10);
        return std::u16string_view(out, n);
    }
    // A finite double needs at most 10 characters here, as in -1.23e-308, so both buffers of 32
    // have room.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 2).ptr;
    size_t n = 0;
    const char* p = text;
    // Only the mantissa can hold the point to be replaced. A text without an 'e', such as inf, is
    // copied whole and skips the exponent step.
    for (; p != end && *p != 'e'; ++p)
        out[n++] = *p == '.' ? separator : static_cast<char16_t>(*p);
    if (p != end) {
        out[n++] = u'e';
        ++p;
        // to_chars always writes a sign and at least two exponent digits, so 1.23e+01 has to be
        // shortened to 1.23e1.
        if (p != end && (*p == '-' || *p == '+')) {
            if (*p == '-')
                out[n++] = u'-';
            ++p;
        }
        // Stops before the last digit, so a zero exponent keeps one: 1.00e+00 becomes 1.00e0.
        while (p + 1 < end && *p == '0')
            ++p;
        for (; p != end; ++p)
            out[n++] = static_cast<char16_t>(*p);
    }
    return std::u16string_view(out, n);
}

void AppendRating(char16_t* Ano, int32_t N, const AComposant& owner, uint16_t checkText, double value)
{
    platform::BoundedText text = platform::BoundedText::Continue(Ano, N);
    if (!text.Writable())
        return;
    text.Append(Reports().Text(TextTransistor));
    text.Append(platform::FieldText(owner.RTypCompo, 10));
    // to_chars writes char, so the rank's digits are widened one by one before they can join the
    // UTF-16 text.
    char rank[8];
    const auto end = std::to_chars(rank, rank + sizeof rank, owner.RangCompo).ptr;
    char16_t rank16[8];
    size_t n = 0;
    for (const char* p = rank; p != end; ++p)
        rank16[n++] = static_cast<char16_t>(*p);
    text.Append(std::u16string_view(rank16, n));
    text.Append(Reports().Text(checkText));
    char16_t number[32];
    // The separator is asked for at each message. The closing semicolon divides this message from
    // the next one appended to the same Ano.
    text.Append(FormatRatingValue(value, platform::DecimalSeparator(), number));
    text.Append(u";");
}

bool SimulationStep(uint16_t Op, PTAc* A, PTRc* R, int32_t i, TI* Ai, TI* Vi, double* iq, TI* Vm, int32_t i1,
                    TI* Par, TI* Par2, double Ta, double T, char16_t* Ano, int32_t N, TA* TY, int16_t* Ok)
{
    switch (Op) {
    case OpEvaluateVoltage:
    case OpEvaluate:
        if (EvaluateQuietly(Op, A, R, i, Ai, Vi, iq, Vm, i1, Par, Par2, T, TY))
            return false;
        return EvaluateDeclined(Op, A, R, i, Ai, Vi, iq, Vm, i1, Par, Par2, Ta, T, Ano, N, TY, Ok);
    case OpEndOfPoint: {
        bool failed = true;
        if (EndOfPointQuietly(A, R, i, Ai, iq, Vm, i1, Par, Par2, Ta, T, Ano, N, TY, Ok, &failed))
            return failed;
        return EvaluateDeclined(Op, A, R, i, Ai, Vi, iq, Vm, i1, Par, Par2, Ta, T, Ano, N, TY, Ok);
    }
    case 3:
    case 4:
        if (iq == nullptr) {
            ReportCall(u"CalCompo", "no iq variable");
            return true;
        }
        *iq = 0.0;
        return false;
    case OpKeepCode:
        if (Ok == nullptr) {
            ReportCall(u"CalCompo", "no Ok variable");
            return true;
        }
        *Ok = OkKeepsNothing;
        return false;
    default:
        return false;
    }
}

}  // namespace qimtra
