/*
 * Computes the model parameters of one transistor from its data block, or partly from editor
 * values when these are given, and disperses some of them by the component's tolerance texts.
 * Sources fills in the intrinsic concentration, transport values and dopings; CalParTr then adds
 * capacitances, voltage, gains and saturation current. The steps share the ParTr being filled and
 * one source of random draws, so their order decides which draw a quantity gets. A failed step is
 * reported and yields no result.
 */
#include "model/CalParTr.h"

#include <array>
#include <cmath>

#include "model/CallContract.h"
#include "model/Derivation.h"
#include "model/FloatFaults.h"
#include "model/ModelReports.h"
#include "model/ToleranceGenerator.h"
#include "platform/Text.h"
#include "model/TransistorFields.h"

namespace qimtra {

namespace {

constexpr size_t kTextField = 16;

// One tolerance entry: an empty text becomes "0" in the record; a text that is
// not a whole number gives nothing.
std::optional<int32_t> ReadTolerance(AComposant& component, int entry)
{
    char16_t* field = component.ADonne[entry];
    const std::u16string_view text = platform::FieldText(field, kTextField);
    if (text.empty()) {
        platform::SetFieldText(field, kTextField, u"0");
        return 0;
    }
    return ToleranceValue(text);
}

bool ApplyTolerance(AComposant& component, int entry, double& quantity, const UniformDraw& draw)
{
    const std::optional<int32_t> t = ReadTolerance(component, entry);
    if (!t)
        return false;
    // A tolerance of 0 leaves the quantity as it is and takes no draw, so it also shifts which
    // draw the later quantities receive.
    if (*t != 0)
        quantity *= ToleranceFactor(*t, draw());
    return true;
}

bool AllFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Steps 1 and 2: ni at 300 K, the transport values and the dopings.
bool Sources(const double* Dpt, const EditorValues* ParEd, ParTr& p)
{
    FloatFaultScope faults;
    // Comes first because the record's transport values and the editor's dopings are both derived
    // from ni. It is read from the record even when editor values are given.
    p.ni = IntrinsicConcentration300(Dpt[Field::NiC], Dpt[Field::Eg]);
    const double ni2 = p.ni * p.ni;
    const TransportValues v = ParEd == nullptr ? TransportFromRecord(Dpt, p.ni) : TransportOf(*ParEd);
    p.DN = v.DN, p.LE = v.LE, p.WB = v.WB, p.DP = v.DP, p.LC = v.LC;
    p.WE = v.WE, p.LB = v.LB, p.Wc = v.Wc, p.S = v.S;
    p.NB0 = v.NB0, p.PE0 = v.PE0, p.PC0 = v.PC0;
    const Dopings d = ParEd == nullptr ? Dopings{Dpt[Field::NB], Dpt[Field::NE], Dpt[Field::NC]} : DopingsOf(v, ni2);
    p.NB = d.NB, p.NE = d.NE, p.NC = d.NC;
    return !faults.Faulted(p) && AllFinite({p.ni, p.NB, p.NE, p.NC, p.NB0, p.PE0, p.PC0});
}

TransportValues Transport(const ParTr& p)
{
    // The values are matched by position, so their order must follow the fields of
    // TransportValues; two swapped doubles would still compile.
    return {p.DN, p.DP, p.LE, p.WB, p.LC, p.WE, p.LB, p.Wc, p.S, p.NB0, p.PE0, p.PC0};
}

}  // namespace

// Accepts blanks, one optional sign, digits and blanks: " -5 " gives -5, while "5%", "1.5" and "-
// 5" give nothing.
std::optional<int32_t> ToleranceValue(std::u16string_view text)
{
    size_t k = 0;
    while (k < text.size() && text[k] == u' ')
        ++k;
    bool negative = false;
    if (k < text.size() && (text[k] == u'+' || text[k] == u'-'))
        negative = text[k++] == u'-';
    const size_t digits = k;
    int64_t value = 0;
    for (; k < text.size() && text[k] >= u'0' && text[k] <= u'9'; ++k) {
        value = value * 10 + (text[k] - u'0');
        // Lets 2147483648 through, since with a minus sign it is the smallest int32_t. Stopping
        // here also keeps the 64-bit value from overflowing on a long row of digits.
        if (value > int64_t{INT32_MAX} + 1)
            return std::nullopt;
    }
    // A sign alone or blanks alone contain no digit and are not read as 0.
    if (k == digits)
        return std::nullopt;
    while (k < text.size() && text[k] == u' ')
        ++k;
    if (k != text.size())
        return std::nullopt;
    value = negative ? -value : value;
    // Without a minus sign 2147483648 is one too large and is refused here.
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<ParTr> CalParTr(AComposant& component, const EditorValues* ParEd, const UniformDraw& draw)
{
    const double* Dpt = component.RPtr;
    // Needed with editor values too: the capacitances, VCB and the inputs of ni come from the
    // block in both cases.
    if (Dpt == nullptr) {
        ReportCall(ParEd ? u"InitParTr" : u"InitParCompo", ComponentName(component) + " has no data block");
        return std::nullopt;
    }
    ParTr p{};
    if (!Sources(Dpt, ParEd, p)) {
        Reports().Exception();
        return std::nullopt;
    }

    p.CEx = Dpt[Field::CEx], p.CCx = Dpt[Field::CCx], p.CjE0 = Dpt[Field::CjE0], p.CjC0 = Dpt[Field::CjC0];
    const std::optional<int32_t> tc = ReadTolerance(component, ToleranceC);
    if (!tc) {
        Reports().Exception();
        return std::nullopt;
    }
    // One tolerance serves the four capacitances, but each takes its own draw, so they vary
    // independently.
    if (*tc != 0)
        for (double* c : {&p.CEx, &p.CCx, &p.CjE0, &p.CjC0})
            *c *= ToleranceFactor(*tc, draw());

    p.VCB = Dpt[Field::VCB];
    if (!ApplyTolerance(component, ToleranceVcb, p.VCB, draw)) {
        Reports().Exception();
        return std::nullopt;
    }

    // The guarded block: the gains and IS0 from the undispersed transport
    // values, each dispersed by its own tolerance. The first fault ends it, so
    // later tolerance texts stay as they were.
    FloatFaultScope faults;
    const TransportValues v = Transport(p);
    // Tests a result before its tolerance is read, so a failed gain leaves its own tolerance text
    // untouched as well.
    const auto computed = [&](double value) { return !faults.Faulted(value) && std::isfinite(value); };
    p.BetaF = 1.0 / InverseForwardGain(v);
    bool ok = computed(p.BetaF) && ApplyTolerance(component, ToleranceBf, p.BetaF, draw);
    if (ok) {
        p.BetaR = 1.0 / InverseReverseGain(v);
        ok = computed(p.BetaR) && ApplyTolerance(component, ToleranceBr, p.BetaR, draw);
    }
    if (ok) {
        p.IS0 = SaturationCurrent(v);
        ok = computed(p.IS0) && ApplyTolerance(component, ToleranceIs0, p.IS0, draw);
    }
    // The finite test is repeated because the tolerance factor was multiplied in after computed()
    // had passed the value.
    if (!ok || !AllFinite({p.BetaF, p.BetaR, p.IS0})) {
        Reports().Exception();
        return std::nullopt;
    }
    return p;
}

// Reseeds the library's shared generator before the calculation, then supplies its draws to the
// overload above.
std::optional<ParTr> CalParTr(AComposant& component, const EditorValues* ParEd)
{
    ToleranceGenerator& generator = LibraryToleranceGenerator();
    generator.Reseed();
    return CalParTr(component, ParEd, [&generator] { return generator.Draw(); });
}

}  // namespace qimtra
