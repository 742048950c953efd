/*
 * Turns one placed transistor, or a list of them, into SPICE netlist text: comment lines on what
 * the text approximates and omits, then a model card or a subcircuit. For a card, both the
 * Gummel-Poon and the VBIC card are fitted first and the transit time of each is matched
 * afterwards, since the match evaluates the fitted card. The two fits travel together, because the
 * header of the card that is written also quotes the deviation of the other. A subcircuit needs no
 * fit and skips that path. A library makes the names unique, then joins the single texts.
 */
#include "spice/ModelText.h"

#include <cmath>
#include <cstdio>

#include "spice/CardCurrents.h"
#include "spice/EarlyFit.h"
#include "spice/GummelPoonCard.h"
#include "spice/SpiceText.h"
#include "spice/Subcircuit.h"
#include "spice/TransitTime.h"
#include "spice/VbicCard.h"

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
    // Four significant digits and no scale prefix, so 2.5 pF reads "2.5e-12 F". This is for
    // comment lines; card values go through Number, which loses no digits.
    char text[48];
    std::snprintf(text, sizeof text, "%.4g %s", value, unit);
    return text;
}

std::string PartLine(const SpiceDevice& d)
{
    // A line break in a name or description would end the comment and leave its remainder as a
    // netlist line, so both pass CommentText.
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

std::string ModelLine(const SpiceDevice& d, const std::string& name, const std::vector<CardParameter>& parameters)
{
    std::string s = ".model " + name + " " + (d.Npn() ? "NPN" : "PNP") + " (";
    for (size_t k = 0; k < parameters.size(); ++k) {
        // Six parameters to a line, with "+ " as SPICE's mark for a continued line: of eight, k =
        // 0 to 5 stand on the first and k = 6 opens the second.
        if (k > 0)
            s += k % 6 == 0 ? "\n+ " : " ";
        s += std::string(parameters[k].name) + "=" + Number(parameters[k].value);
    }
    return s + ")\n";
}

// Both cards fitted, and the forward transit time of each matched to the model's fT.
struct Cards {
    EarlyFit gp;
    VbicFit vbic;
    TransitMatch gpTransit, vbicTransit;
    // The comparison is strict, so on equal deviations the Gummel-Poon card is kept.
    bool vbicIsBetter() const { return vbic.worstDeviation < gp.worstDeviation; }
};

TransitMatch MatchGummelPoon(const SpiceDevice& d, const EarlyFit& fit, double TempC_degC)
{
    const Temperature t = d.device.TermsAt(TempC_degC);
    // u and w are the reciprocal Early voltages; a non-finite voltage gives 0, which drops its
    // term from the factor 1 - Vbc u - Vbe w. With VAF = 50 V, w = 0 and Vbc = -5 V the factor is
    // 1 + 5/50 = 1.1.
    const double u = std::isfinite(fit.VAF_V) ? 1.0 / fit.VAF_V : 0.0;
    const double w = std::isfinite(fit.VAR_V) ? 1.0 / fit.VAR_V : 0.0;
    const double VJE = BuiltInVoltage300_V(d, d.Be()), VJC = BuiltInVoltage300_V(d, d.Bc());
    CardSmallSignal card;
    // The lambdas hold references to t, u, w, VJE and VJC, so `card` may be used only while this
    // function runs; the match is made before it returns.
    card.currents = [&](double Vbe, double Vbc) {
        const CardTerms terms = CardTermsAt(d, t, Vbe, Vbc);
        return TerminalCurrents{CardCurrentsWithoutEarly(d, t, Vbe, Vbc).ib_A,
                                terms.A_A * (1.0 - Vbc * u - Vbe * w) - terms.B_A};
    };
    card.forwardCharge_A = [&](double Vbe, double Vbc) {
        return CardTermsAt(d, t, Vbe, Vbc).forward_A * (1.0 - Vbc * u - Vbe * w);
    };
    card.otherCapacitance_F = [&](double Vbe, double Vbc) {
        // Cx_F is absent, unlike in MatchVbic: the Gummel-Poon card does not carry the constant
        // capacitances, as its header says.
        return GummelPoonDepletion_F(Vbe, d.Be().Cj0_F, VJE, d.Be().m) + GummelPoonDepletion_F(Vbc, d.Bc().Cj0_F, VJC, d.Bc().m);
    };
    return MatchTransitTime(d, TempC_degC, card);
}

TransitMatch MatchVbic(const SpiceDevice& d, const VbicFit& fit, double TempC_degC)
{
    // The transit time is still unknown here, so 0 is passed; the list serves only to read PE and
    // PC. VbicText builds the list again with the matched TF.
    const std::vector<CardParameter> p = VbicParameters(d, fit, TempC_degC, 0.0);
    const auto value = [&](std::string_view name) {
        for (const CardParameter& c : p)
            if (c.name == name)
                return c.value;
        // A name missing from the list reads as 0 without an error, so the names asked for below
        // must stay those that VbicParameters writes.
        return 0.0;
    };
    const double PE = value("PE"), PC = value("PC");
    CardSmallSignal card;
    card.currents = [&](double Vbe, double Vbc) {
        const VbicPoint v = VbicCurrents(d, fit, TempC_degC, Vbe, Vbc);
        return TerminalCurrents{v.ib_A, v.ic_A};
    };
    card.forwardCharge_A = [&](double Vbe, double Vbc) { return VbicCurrents(d, fit, TempC_degC, Vbe, Vbc).forwardCharge_A; };
    card.otherCapacitance_F = [&](double Vbe, double Vbc) {
        return d.Be().Cj0_F * VbicDepletionCapacitance(Vbe, PE, fit.ME) + d.Be().Cx_F +
               d.Bc().Cj0_F * VbicDepletionCapacitance(Vbc, PC, fit.MC) + d.Bc().Cx_F;
    };
    return MatchTransitTime(d, TempC_degC, card);
}

Cards FitCards(const SpiceDevice& d, double TempC_degC)
{
    Cards c;
    c.gp = FitEarlyVoltages(d, TempC_degC);
    c.vbic = FitVbic(d, TempC_degC);
    c.gpTransit = MatchGummelPoon(d, c.gp, TempC_degC);
    c.vbicTransit = MatchVbic(d, c.vbic, TempC_degC);
    return c;
}

std::string PredictionLines(const char* early, const std::string& low, const std::string& high, double IbMax, double worst,
                            double worstIb, double worstVce)
{
    return "*   " + std::string(early) + " make the card's Ic deviate least (largest relative deviation) from the model's over\n"
           "*   the bench's default curves, " + low + " <= Vce <= " + high + ", Ib up to " + Engineering(IbMax, "A") +
           ": at most " + Percent(worst) + " predicted (Ib = " + Engineering(worstIb, "A") + ", Vce = " +
           Engineering(worstVce, "V") + ").\n";
}

std::string TransitLine(const TransitMatch& m)
{
    // Written as a negation so that a NaN takes this branch along with 0 and negative values.
    if (!(m.fT_Hz > 0.0))
        return "*   TF = 0: the model has no transition frequency at the fit's middle point.\n";
    std::string s = "*   TF matches the model's fT = " + Engineering(m.fT_Hz, "Hz") + " at the fit's middle point (Ib = " +
                    Engineering(m.Ib_A, "A") + ", Vce = " + Engineering(m.Vce_V, "V") + ", Ic = " +
                    Engineering(m.Ic_A, "A") + ")";
    if (m.TF_s == 0.0)
        s += "\n*   as near as it can: the card's depletion capacitance alone is more than that fT allows, TF = 0";
    return s + ".\n";
}

std::string GummelPoonText(const SpiceDevice& d, const Cards& c, double TempC_degC, const std::string& name)
{
    const EarlyFit& fit = c.gp;
    std::string s = PartLine(d);
    s += "* QimTra record " + std::to_string(d.record) + " as a Gummel-Poon model card, fitted at " +
         Celsius(TempC_degC) + ". The card approximates the model:\n";
    if (fit.points > 0)
        s += PredictionLines("VAF and VAR", Engineering(fit.vceLow_V, "V"), Engineering(fit.vceHigh_V, "V"), d.bench.IbMaxi,
                             fit.worstDeviation, fit.worstIb_A, fit.worstVce_V);
    else
        s += "*   VAF = UA and VAR = UB (no point of the bench's curves to fit to).\n";
    s += TransitLine(c.gpTransit);
    // 1.38e-23/1.6e-19 is 8.625e-5 V/K against the exact 8.6173e-5, a ratio of about 1.00089. A
    // simulator multiplies emission coefficients by its own thermal voltage, so the coefficients
    // have to carry the ratio for the exponentials to keep the model's slope.
    s += "*   IS, ISE and ISC follow EG and XTI = 3 from TNOM = 26.85 \u00b0C (300 K), the model's reference; NF, NR, NE,\n"
         "*   NC and EG carry the model's k/q (1.38e-23/1.6e-19), which is " +
         Number(ThermalVoltageRatio()) + " times the exact one.\n";
    if (c.vbic.points > 0)
        s += "*   The VBIC card (--model vbic) predicts " + Percent(c.vbic.worstDeviation) + ".\n";
    s += "* Not carried:\n";
    if (d.Bc().BV_V != 0.0)
        s += "*   avalanche multiplication and breakdown: BV = " + Engineering(d.Bc().BV_V, "V") + " with exponent " +
             Number(d.Bc().NBV) + " (a dialect whose card has BV takes BV=" + Number(d.Bc().BV_V) + ");\n";
    s += "*   the constant capacitances CEx = " + Engineering(d.Be().Cx_F, "F") + " and CCx = " +
         Engineering(d.Bc().Cx_F, "F") + "; the leakage currents at zero bias;\n";
    s += NotCarriedByEither(d);
    // The fit and the TF must come from the same card: c.gp goes with c.gpTransit, as c.vbic does
    // with c.vbicTransit.
    return s + ModelLine(d, name, CardParameters(d, fit, c.gpTransit.TF_s));
}

std::string VbicText(const SpiceDevice& d, const Cards& c, double TempC_degC, const std::string& name)
{
    const VbicFit& fit = c.vbic;
    std::string s = PartLine(d);
    s += "* QimTra record " + std::to_string(d.record) + " as a VBIC model card (LEVEL=4), fitted at " +
         Celsius(TempC_degC) + ". The card approximates the model:\n";
    // With BV = 50 V and NBV = 4, Vbc = -25 V gives |Vbc/BV|^NBV = 0.0625 and M - 1 = 1/0.9375 -
    // 1, about 0.067.
    if (d.Bc().BV_V != 0.0)
        s += "*   AVC1 and AVC2 follow the model's avalanche multiplication M - 1 = 1/(1 - |Vbc/BV|^NBV) - 1,\n"
             "*   BV = " + Engineering(d.Bc().BV_V, "V") + ", NBV = " + Number(d.Bc().NBV) + ", over the fitted stretch;\n";
    if (fit.points > 0)
        s += PredictionLines("VEF and VER", Engineering(fit.vceLow_V, "V"), Engineering(fit.vceHigh_V, "V"), d.bench.IbMaxi,
                             fit.worstDeviation, fit.worstIb_A, fit.worstVce_V);
    else
        s += "*   VEF = UA and VER = UB (no point of the bench's curves to fit to).\n";
    s += TransitLine(c.vbicTransit);
    // TNOM is the fitting temperature here, whereas the Gummel-Poon card keeps 26.85 °C whatever
    // the fit. Parameters of the two cards therefore compare directly only when the fit is made at
    // 26.85 °C.
    s += "*   The saturation currents and PE, PC are the model's at TNOM = " + Celsius(TempC_degC) +
         "; EA, EAIE, EAIC, EANE, EANC, XIS, XII\n"
         "*   and XIN carry its temperature law; NF, NR, NEI, NEN, NCI, NCN carry its k/q (1.38e-23/1.6e-19), " +
         Number(ThermalVoltageRatio()) + "\n*   times the exact one.\n";
    if (c.gp.points > 0)
        s += "*   The Gummel-Poon card (--model gp) predicts " + Percent(c.gp.worstDeviation) + ".\n";
    s += "* Not carried:\n"
         "*   breakdown beyond BV (the model's 1000 A/V); the leakage currents at zero bias; the depletion\n"
         "*   capacitances in forward bias are VBIC's (the model has none there);\n";
    s += NotCarriedByEither(d);
    return s + ModelLine(d, name, VbicParameters(d, fit, TempC_degC, c.vbicTransit.TF_s));
}

std::string SubcircuitText(const SpiceDevice& d, double TempC_degC, const std::string& name)
{
    // The temperature goes into the header only: WriteSubcircuit does not receive it, and the
    // circuit's expressions use the simulator's own.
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

const char* FormName(SpiceForm form)
{
    // There is no default label, so a compiler that checks switches over enums can point at a form
    // added later.
    switch (form) {
    case SpiceForm::GummelPoon:
        return "Gummel-Poon model cards";
    case SpiceForm::Vbic:
        return "VBIC model cards (LEVEL=4)";
    case SpiceForm::Subcircuit:
        return "subcircuits (pins collector base emitter)";
    case SpiceForm::Card:
        break;
    }
    return "model cards, each VBIC (LEVEL=4) or Gummel-Poon, whichever predicts the smaller deviation";
}

}  // namespace

std::string WriteModel(const SpiceDevice& d, SpiceForm form, double TempC_degC, const std::string& name)
{
    if (form == SpiceForm::Subcircuit)
        return SubcircuitText(d, TempC_degC, name);
    const Cards cards = FitCards(d, TempC_degC);
    // Only Card lets the deviations decide; Vbic and GummelPoon are honoured even when the other
    // card predicts less.
    const bool vbic = form == SpiceForm::Vbic || (form == SpiceForm::Card && cards.vbicIsBetter());
    return vbic ? VbicText(d, cards, TempC_degC, name) : GummelPoonText(d, cards, TempC_degC, name);
}

std::string WriteLibrary(const std::vector<SpiceDevice>& devices, const std::vector<LeftOut>& leftOut,
                         SpiceForm form, double TempC_degC)
{
    std::string s = "* QimTra transistors: " + std::to_string(devices.size()) + " " + FormName(form) +
                    ", exported at " + Celsius(TempC_degC) + "\n";
    for (const LeftOut& out : leftOut)
        s += "* left out: record " + std::to_string(out.record) + " " + CommentText(out.name) + ": " +
             CommentText(out.reason) + "\n";
    // NamedRecord holds a view of the name, not a copy. The views point into `devices`, which the
    // caller keeps alive for the whole call.
    std::vector<NamedRecord> records;
    for (const SpiceDevice& d : devices)
        records.push_back({d.name, d.record});
    const std::vector<std::string> names = UniqueSpiceNames(records);
    // names[k] belongs to devices[k], since UniqueSpiceNames keeps the order. The choice between
    // cards is made anew for each device, so with Card one library can mix VBIC and Gummel-Poon.
    for (size_t k = 0; k < devices.size(); ++k)
        s += "\n" + WriteModel(devices[k], form, TempC_degC, names[k]);
    return s;
}

}  // namespace qimspice
