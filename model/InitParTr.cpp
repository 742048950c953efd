/*
 * Enters one transistor into the host's line array as eight linked two-pin lines. InitParTr first
 * has CheckContract test the pointers, indices and counters, then derives the model with CalParTr,
 * turns it into line values through Device and tests those values before FillLine writes a line.
 * The wiring comes from two constant tables, one for each transistor type, that hold element, host
 * pins and links in line order. LineOf answers from the same tables, so a reordered table changes
 * the entered lines and the lookups together.
 */
#include "model/InitParTr.h"

#include <array>
#include <cmath>
#include <string_view>
#include <string>

#include "model/CalParTr.h"
#include "model/CallContract.h"
#include "model/DeviceEquations.h"
#include "contract/SharedArray.h"
#include "model/DataBlock.h"

namespace qimtra {

namespace {

// Words the element for the report of a value that is not finite; the last return covers a value
// outside the enumeration.
const char* ElementName(Element e)
{
    switch (e) {
    case Element::CollectorResistance:
        return "collector resistance";
    case Element::EmitterResistance:
        return "emitter resistance";
    case Element::BaseResistance:
        return "base resistance";
    case Element::Core:
        return "transport core";
    case Element::JunctionBC:
        return "B-C junction";
    case Element::JunctionBE:
        return "B-E junction";
    case Element::CapacitanceBC:
        return "B-C capacitance";
    case Element::CapacitanceBE:
        return "B-E capacitance";
    }
    return "line";
}

bool IsResistance(Element e)
{
    return e == Element::CollectorResistance || e == Element::EmitterResistance || e == Element::BaseResistance;
}

// Res becomes CodeRes in LienType and Own becomes the owner's RComposant, so a link's kind must
// match the code under which FillLine enters the line it points to.
enum class LinkKind : uint8_t { Res, Own };
constexpr int8_t Internal = -1;

// One pin of a line: the host pin it is tied to (or Internal) and its link,
// named by kind, rank offset from the rank counter on entry, and pin.
struct PinDescription {
    int8_t hostPin;
    LinkKind kind;
    uint8_t rank;
    uint8_t pin;
};

struct LineDescription {
    Element element;
    PinDescription pins[2];
};

using Lines = std::array<LineDescription, LinesPerTransistor>;

// The equivalent circuit in line order. The core is always the second line; the
// junction and capacitance lines have pin 0 on the P side, so their order and
// their pins swap between the types. A pin on a host pin carries a placeholder
// link naming its own line and its other pin.
constexpr Lines kNpn{{
    {Element::CollectorResistance, {{0, LinkKind::Res, 1, 1}, {Internal, LinkKind::Own, 2, 0}}},
    {Element::Core, {{Internal, LinkKind::Res, 1, 1}, {Internal, LinkKind::Res, 3, 0}}},
    {Element::EmitterResistance, {{Internal, LinkKind::Own, 2, 1}, {2, LinkKind::Res, 3, 0}}},
    {Element::JunctionBC, {{Internal, LinkKind::Res, 8, 1}, {Internal, LinkKind::Res, 1, 1}}},
    {Element::JunctionBE, {{Internal, LinkKind::Res, 8, 1}, {Internal, LinkKind::Res, 3, 0}}},
    {Element::CapacitanceBC, {{Internal, LinkKind::Res, 8, 1}, {Internal, LinkKind::Res, 1, 1}}},
    {Element::CapacitanceBE, {{Internal, LinkKind::Res, 8, 1}, {Internal, LinkKind::Res, 3, 0}}},
    {Element::BaseResistance, {{1, LinkKind::Res, 8, 1}, {Internal, LinkKind::Own, 7, 0}}},
}};

// The emitter sits on host pin 0 and the collector on host pin 2, the reverse of the NPN table;
// the base stays on pin 1. A rank offset is a line's position in the table plus one: {Res, 8, 0}
// on the B-E junction ties its pin 1 to pin 0 of the base resistance, the eighth line. Moving a
// line therefore means renumbering the links that point to it.
constexpr Lines kPnp{{
    {Element::EmitterResistance, {{0, LinkKind::Res, 1, 1}, {Internal, LinkKind::Own, 2, 0}}},
    {Element::Core, {{Internal, LinkKind::Res, 1, 1}, {Internal, LinkKind::Res, 3, 0}}},
    {Element::CollectorResistance, {{Internal, LinkKind::Own, 2, 1}, {2, LinkKind::Res, 3, 0}}},
    {Element::JunctionBE, {{Internal, LinkKind::Res, 1, 1}, {Internal, LinkKind::Res, 8, 0}}},
    {Element::JunctionBC, {{Internal, LinkKind::Res, 3, 0}, {Internal, LinkKind::Res, 8, 0}}},
    {Element::CapacitanceBE, {{Internal, LinkKind::Res, 1, 1}, {Internal, LinkKind::Res, 8, 0}}},
    {Element::CapacitanceBC, {{Internal, LinkKind::Res, 3, 0}, {Internal, LinkKind::Res, 8, 0}}},
    {Element::BaseResistance, {{Internal, LinkKind::Own, 7, 1}, {1, LinkKind::Res, 8, 0}}},
}};

using Values = LineValues;

void FillLine(RComposant& line, const LineDescription& d, const AComposant& owner, uint16_t i, uint16_t rank,
              uint16_t firstRank, const Values& values)
{
    const bool resistance = IsResistance(d.element);
    line.RComposant = resistance ? CodeRes : owner.RComposant;
    line.RNumCompo = resistance ? 2 : owner.RNumCompo;
    // The way back from a line to its component: ResolveLine reads this index to find the owner
    // and its data block.
    line.AffiCompo = i;
    line.LienCompo = 0;
    line.RangCompo = rank;
    line.RNbBorn = 2;
    for (int p = 0; p < 2; ++p) {
        const PinDescription& pin = d.pins[p];
        line.RBorne[p].LienType = pin.kind == LinkKind::Res ? CodeRes : owner.RComposant;
        // Offsets count from the counter on entry, not from this line. With firstRank 10 the core
        // has rank 12, and its pin 0 links to rank 11, pin 1.
        line.RBorne[p].LienRang = static_cast<uint16_t>(firstRank + pin.rank);
        line.RBorne[p].LienBorne = pin.pin;
        line.RABorn[p] = pin.hostPin;
    }
    std::copy(values.begin(), values.end(), line.RDonne);
}

// The caller's contract, checked before anything is read or written.
bool CheckContract(const char16_t* where, uint16_t i, const uint16_t* NumR, PTAc A, PTRc R, const uint16_t* Rang)
{
    if (NumR == nullptr || Rang == nullptr) {
        ReportCall(where, NumR == nullptr ? "no NumR variable" : "no Rang variable");
        return false;
    }
    // The index is tested before A[i] is read, and the data block before its Type field, which
    // decides how many lines and ranks the later tests must allow for.
    if (!SharedArray<AComposant>::InRange(A, i)) {
        ReportOutside(where, CallArray::Components, i, SharedArray<AComposant>::Count(A));
        return false;
    }
    const AComposant& owner = A[i];
    if (owner.RPtr == nullptr || BlockTooShort(owner)) {
        ReportCall(where, ComponentName(owner) + " (component " + std::to_string(i) + ") has " +
                              (owner.RPtr == nullptr ? "no data block" : "a data block too short for 46 values"));
        return false;
    }
    const double type = owner.RPtr[Field::Type];
    const int lines = type == 1.0 || type == 2.0 ? LinesPerTransistor : 1;
    if (*NumR + (lines - 1) > UINT16_MAX) {
        ReportCall(where, "line counter NumR " + std::to_string(*NumR) + " + " + std::to_string(lines - 1) +
                              " passes 65535");
        return false;
    }
    // Ranks start one above the counter, so the full number of lines is added here but one less
    // for NumR. For a transistor the highest accepted values are Rang 65527 and NumR 65528.
    if (*Rang + lines > UINT16_MAX) {
        ReportCall(where, "rank counter Rang " + std::to_string(*Rang) + " + " + std::to_string(lines) +
                              " passes 65535");
        return false;
    }
    const int64_t last = int64_t{*NumR} + lines - 1;
    // The lines are consecutive, so testing the first and the last covers those between. The
    // report names the first line if that is already outside, else the last.
    if (!SharedArray<RComposant>::InRange(R, *NumR) || !SharedArray<RComposant>::InRange(R, last)) {
        const int64_t outside = SharedArray<RComposant>::InRange(R, *NumR) ? last : *NumR;
        ReportOutside(where, CallArray::Lines, outside, SharedArray<RComposant>::Count(R));
        return false;
    }
    return true;
}

}  // namespace

namespace {

// Each element's line, by element, worked out from the tables once: the
// device's named reads look their lines up on every evaluation.
using LineIndex = std::array<int8_t, LinesPerTransistor>;
// Inverts a table from position to element into element to position. The element's value is the
// array index, so each of the eight must appear once in the table; one left out would silently
// keep position 0.
constexpr LineIndex IndexOf(const Lines& table)
{
    LineIndex index{};
    for (int k = 0; k < LinesPerTransistor; ++k)
        index[static_cast<size_t>(table[k].element)] = static_cast<int8_t>(k);
    return index;
}
constexpr LineIndex kNpnIndex = IndexOf(kNpn);
constexpr LineIndex kPnpIndex = IndexOf(kPnp);

}  // namespace

// Gives a position from 0 to 7 within the transistor's lines, not an index into R: the B-E
// junction is 4 for NPN and 3 for PNP.
int LineOf(Element e, bool npn) { return (npn ? kNpnIndex : kPnpIndex)[static_cast<size_t>(e)]; }

bool InitParTr(uint16_t i, uint16_t* NumR, PTAc* A, PTRc* R, uint16_t* Rang, const EditorValues* ParEd,
               const UniformDraw* draw)
{
    const char16_t* where = ParEd ? u"InitParTr" : u"InitParCompo";
    const PTAc components = A == nullptr ? nullptr : *A;
    const PTRc lines = R == nullptr ? nullptr : *R;
    if (!CheckContract(where, i, NumR, components, lines, Rang))
        return false;
    AComposant& owner = components[i];
    const double* Dpt = owner.RPtr;

    // The derivation runs before the type is looked at, so its failure also returns false for a
    // type that would only have its values cleared.
    const std::optional<ParTr> derived = draw != nullptr ? CalParTr(owner, ParEd, *draw) : CalParTr(owner, ParEd);
    if (!derived)
        return false;
    const ParTr& p = *derived;

    const double type = Dpt[Field::Type];
    if (type != 1.0 && type != 2.0) {
        // NumR stays where it is, since this case uses the single line it already names;
        // CheckContract has tested just that line and one rank.
        std::fill(std::begin(lines[*NumR].RDonne), std::end(lines[*NumR].RDonne), 0.0);
        *Rang += 1;
        return true;
    }
    const bool npn = IsNpn(type);
    const Lines& table = npn ? kNpn : kPnp;

    // Every value is worked out before the first line is touched: a value that
    // is not a finite number would reach the solver as such.
    const Device device = Device::FromDerived(Dpt, p);
    // Row k holds the values for table[k], so Device must deliver its lines in the same order as
    // the table of this type. The reference points into device, which has to live until the last
    // FillLine.
    const std::array<Values, LinesPerTransistor>& values = device.Lines();
    for (int k = 0; k < LinesPerTransistor; ++k)
        for (int v = 0; v < LineValueCount; ++v)
            if (!std::isfinite(values[k][v])) {
                ReportCall(where, ComponentName(owner) + ", " + ElementName(table[k].element) + ": RDonne[" +
                                      std::to_string(v) + "] = " + NumberText(values[k][v]) +
                                      " is not a finite number");
                return false;
            }

    // Kept apart from the counter because the links of all eight lines are relative to the value
    // on entry.
    const uint16_t firstRank = *Rang;
    uint16_t line = *NumR;
    for (int k = 0; k < LinesPerTransistor; ++k) {
        // Stepping before each line but the first leaves the index on the last line filled: NumR
        // 20 fills 20 to 27 and ends at 27, while Rang 10 gives ranks 11 to 18 and ends at 18.
        if (k > 0)
            ++line;
        FillLine(lines[line], table[k], owner, i, static_cast<uint16_t>(firstRank + k + 1), firstRank, values[k]);
    }
    *NumR = line;
    *Rang = static_cast<uint16_t>(firstRank + LinesPerTransistor);
    return true;
}

}  // namespace qimtra
