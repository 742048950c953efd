#include "spice/ModelText.h"

#include <cmath>
#include <cstdio>

#include "spice/EarlyFit.h"
#include "spice/GummelPoonCard.h"
#include "spice/SpiceText.h"
#include "spice/Subcircuit.h"

namespace qimspice {

namespace {

std::string Percent(double share)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %%", 100.0 * share);
    return text;
}

std::string Engineering(double value, const char* unit)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.4g %s", value, unit);
    return text;
}

std::string PartLine(const SpiceDevice& d)
{
    std::string line = "* " + CommentText(d.name) + " (" + (d.Npn() ? "NPN" : "PNP") + ")";
    if (!d.text.empty())
        line += ": " + CommentText(d.text);
    return line + "\n";
}

// What neither form carries; the card's own list comes on top.
std::string NotCarriedByEither(const SpiceDevice& d)
{
    return "*   self-heating (thermal resistance " + Engineering(d.device.DataBlock()[qimtra::Field::RTh], "K/W") +
           "): the junctions are at the simulator's temperature;\n"
           "*   the tolerances (random dispersion) and the rating checks of a placed transistor.\n";
}

std::string CardText(const SpiceDevice& d, double TempC_degC, const std::string& name)
{
    const EarlyFit fit = FitEarlyVoltages(d, TempC_degC);
    std::string s = PartLine(d);
    s += "* QimTra record " + std::to_string(d.record) + " as a Gummel-Poon model card, fitted at " +
         Celsius(TempC_degC) + ". The card approximates the model:\n";
    if (fit.points > 0) {
        s += "*   VAF and VAR make the card's Ic deviate least (largest relative deviation) from the model's over\n"
             "*   the bench's default curves, " + Engineering(fit.vceLow_V, "V") + " <= Vce <= " +
             Engineering(fit.vceHigh_V, "V") + ", Ib up to " + Engineering(d.bench.IbMaxi, "A") + ": at most " +
             Percent(fit.worstDeviation) + " predicted (Ib = " + Engineering(fit.worstIb_A, "A") + ", Vce = " +
             Engineering(fit.worstVce_V, "V") + ").\n";
    } else {
        s += "*   VAF = UA and VAR = UB (no point of the bench's curves to fit to).\n";
    }
    s += "*   IS, ISE and ISC follow EG and XTI = 3 from TNOM = 26.85 \u00b0C (300 K), the model's reference; NF, NR, NE,\n"
         "*   NC and EG carry the model's k/q (1.38e-23/1.6e-19), which is " +
         Number(ThermalVoltageRatio()) + " times the exact one.\n";
    s += "* Not carried:\n";
    if (d.Bc().BV_V != 0.0)
        s += "*   avalanche multiplication and breakdown: BV = " + Engineering(d.Bc().BV_V, "V") + " with exponent " +
             Number(d.Bc().NBV) + " (a dialect whose card has BV takes BV=" + Number(d.Bc().BV_V) + ");\n";
    s += "*   the constant capacitances CEx = " + Engineering(d.Be().Cx_F, "F") + " and CCx = " +
         Engineering(d.Bc().Cx_F, "F") + "; the leakage currents at zero bias;\n";
    s += NotCarriedByEither(d);
    s += ".model " + name + " " + (d.Npn() ? "NPN" : "PNP") + " (";
    const std::vector<CardParameter> parameters = CardParameters(d, fit);
    for (size_t k = 0; k < parameters.size(); ++k) {
        if (k > 0)
            s += k % 6 == 0 ? "\n+ " : " ";
        s += std::string(parameters[k].name) + "=" + Number(parameters[k].value);
    }
    return s + ")\n";
}

std::string SubcircuitText(const SpiceDevice& d, double TempC_degC, const std::string& name)
{
    std::string s = PartLine(d);
    s += "* QimTra record " + std::to_string(d.record) + " as a subcircuit with behavioural sources (ngspice), exported at " +
         Celsius(TempC_degC) + ".\n"
         "* It reproduces the model's device equations: the transport core, both junctions with leakage (and\n"
         "* avalanche multiplication and breakdown on the base-collector junction), the series resistances and the\n"
         "* junction capacitances, at the simulator's temperature.\n"
         "* Pins: collector base emitter\n"
         "* Not carried:\n";
    s += NotCarriedByEither(d);
    return s + WriteSubcircuit(d, name);
}

}  // namespace

std::string WriteModel(const SpiceDevice& d, SpiceForm form, double TempC_degC, const std::string& name)
{
    return form == SpiceForm::Card ? CardText(d, TempC_degC, name) : SubcircuitText(d, TempC_degC, name);
}

std::string WriteLibrary(const std::vector<SpiceDevice>& devices, const std::vector<LeftOut>& leftOut,
                         SpiceForm form, double TempC_degC)
{
    std::string s = "* QimTra transistors: " + std::to_string(devices.size()) + " " +
                    (form == SpiceForm::Card ? "Gummel-Poon model cards" : "subcircuits (pins collector base emitter)") +
                    ", exported at " + Celsius(TempC_degC) + "\n";
    for (const LeftOut& out : leftOut)
        s += "* left out: record " + std::to_string(out.record) + " " + CommentText(out.name) + ": " +
             CommentText(out.reason) + "\n";
    std::vector<NamedRecord> records;
    for (const SpiceDevice& d : devices)
        records.push_back({d.name, d.record});
    const std::vector<std::string> names = UniqueSpiceNames(records);
    for (size_t k = 0; k < devices.size(); ++k)
        s += "\n" + WriteModel(devices[k], form, TempC_degC, names[k]);
    return s;
}

}  // namespace qimspice
