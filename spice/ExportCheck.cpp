/*
 * Computes the quantities an export depends on and turns the first unusable one into a sentence
 * naming the record's fields behind it. ExportRefusal tests the junction area first, then each
 * quantity in list order for finiteness. FieldText and FieldList word the fields for both kinds of
 * refusal.
 */
#include "spice/ExportCheck.h"

#include <cmath>
#include <initializer_list>
#include <vector>

#include "model/TransistorFields.h"
#include "spice/GummelPoonCard.h"

namespace qimspice {

namespace {

using qimtra::Field::DN;
using qimtra::Field::DP;
using qimtra::Field::Eg;
using qimtra::Field::LB;
using qimtra::Field::LC;
using qimtra::Field::LE;
using qimtra::Field::NB;
using qimtra::Field::NC;
using qimtra::Field::NE;
using qimtra::Field::NiC;
using qimtra::Field::S;
using qimtra::Field::TauC;
using qimtra::Field::TauE;
using qimtra::Field::Wc;
using qimtra::Field::WB;
using qimtra::Field::WE;

// The index must be a valid position in TransistorFieldTable, as it is not checked here; the
// callers pass Field enumerators.
std::string FieldText(int index)
{
    const qimtra::TransistorField& f = qimtra::TransistorFieldTable[static_cast<size_t>(index)];
    return "field " + std::to_string(index) + " " + std::string(f.name) + " (" + std::string(f.meaning) + ")";
}

// A value the export writes, and the record's fields it is worked out from.
struct Quantity {
    const char* name;
    double value;
    std::vector<int> fields;
};

std::string FieldList(const std::vector<int>& fields)
{
    std::string s;
    // Three fields read "A, B or C". The test for k == 0 comes first, so a single field gets no
    // separator although it is also the last.
    for (size_t k = 0; k < fields.size(); ++k)
        s += (k == 0 ? "" : k + 1 == fields.size() ? " or " : ", ") + FieldText(fields[k]);
    return s;
}

}  // namespace

std::optional<std::string> ExportRefusal(const SpiceDevice& d)
{
    // Tested ahead of the list: an area of 0 would otherwise surface as a NaN transit time with
    // seven possible fields to blame instead of one.
    if (d.device.DataBlock()[S] == 0.0)
        return FieldText(S) + " is 0: the transistor carries no current and its transit times are 0/0";
    const qimtra::JunctionData be = d.Be(), bc = d.Bc();
    const qimtra::CoreData core = d.Core();
    const std::vector<Quantity> quantities{
        {"the saturation current IS", core.IS_A, {DN, NB, WB, LB, S, NiC, Eg}},
        {"the forward gain BF", be.gain, {DP, DN, NE, NB, WB, WE, LE, LB}},
        {"the reverse gain BR", bc.gain, {DP, DN, NC, NB, WB, Wc, LC, LB}},
        {"the base-emitter stored charge", be.chargeFactor, {S, TauE, DP, DN, NE, NiC, Eg}},
        {"the base-collector stored charge", bc.chargeFactor, {S, TauC, DP, DN, NC, NiC, Eg}},
        {"the base-emitter built-in voltage", BuiltInVoltage300_V(d, be), {NB, NE, NiC, Eg}},
        {"the base-collector built-in voltage", BuiltInVoltage300_V(d, bc), {NB, NC, NiC, Eg}},
        // The stored-charge factors over the transport current.
        {"the transit time TF", be.chargeFactor / core.IS_A, {S, TauE, DP, DN, NB, WB, LB}},
        {"the transit time TR", bc.chargeFactor / core.IS_A, {S, TauC, DP, DN, NB, WB, LB}},
    };
    // The list's order decides the report: a non-finite IS is named itself, before the transit
    // times that are divided by it.
    for (const Quantity& q : quantities)
        if (!std::isfinite(q.value))
            return std::string(q.name) + " is not a finite number (" + std::to_string(q.value) + "); it comes from " +
                   FieldList(q.fields);
    return std::nullopt;
}

}  // namespace qimspice
