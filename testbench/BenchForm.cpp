/*
 * Turns the bench's numbers into window texts and typed texts back into numbers. An activation
 * builds the circuit in the shared BenchState, derives the defaults from it and formats them;
 * typed texts later become a BenchSettings, which also scales the pointer's read-out. The math
 * library's functions are looked up by name at each call, and a missing one is reported and ends
 * the call with what was filled so far.
 */
#include "testbench/BenchForm.h"

#include <cmath>
#include <string_view>

#include "platform/Mutex.h"
#include "plugin/MathLibrary.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "testbench/BenchText.h"

namespace qimtra {

namespace {

// Releases the math library's mutex on every way out.
class MutexHeld {
public:
    // Takes over a mutex already acquired: construct it only after a successful wait, or the
    // destructor releases one this thread does not hold.
    explicit MutexHeld(platform::MutexHandle mutex) : mutex_(mutex) {}
    ~MutexHeld() { platform::ReleaseMutex(mutex_); }
    // A copy would release the same mutex twice.
    MutexHeld(const MutexHeld&) = delete;
    MutexHeld& operator=(const MutexHeld&) = delete;

private:
    platform::MutexHandle mutex_;
};

// Sends the refusal of a setting and returns its words for the window.
std::u16string SettingRefused(std::u16string_view name, std::u16string_view text)
{
    std::u16string words(u"the setting ");
    words += name;
    words += u" \"";
    words += text;
    words += u"\" is not a number";
    // Only the sent line carries the prefix; the returned words do not.
    EnvoiErreur(std::u16string(ErrorPrefix) + u"Afficher: " + words);
    return words;
}

}  // namespace

BenchActivation ActivateBench()
{
    BenchActivation shown;
    const ModuleState& state = State();
    // TypeTr 2 gives PNP, any other value NPN.
    shown.caption = std::u16string(ChargeTexte(122)) + u' ' + state.NomTr + (state.TypeTr == 2 ? u" PNP" : u" NPN");
    shown.Afficher = ChargeTexte(9);
    shown.Label1 = ChargeTexte(13);
    shown.Label2 = ChargeTexte(11);
    shown.LVce = ChargeTexte(12);

    TestBenchState& bench = BenchState();
    // On failure the captions are already set and edits stays null, which tells the caller that no
    // defaults exist.
    if (!BuildTestCircuit(bench, state.ownerWindow, state.libraryTable, state.parameterBlock, state.NumTr,
                          CurrentLanguage()))
        return shown;
    // Needs the circuit just built, since the defaults are computed from its DptTest.
    const BenchDefaults defaults = ComputeDefaults(bench.DptTest);
    bench.settings.IcMaxi = defaults.settings.IcMaxi;
    auto* format = MathEntry<FloatToStrQimFn>("FloatToStrQim");
    if (format == nullptr) {
        ReportError(Erreur::BenchFloatToStr);
        return shown;
    }
    auto text = [&](double value) { return FormatQim(format, value); };
    BenchEditTexts edits;
    edits.Vce = text(defaults.settings.VceTyp);
    edits.Tempera = text(defaults.settings.Tempe);
    edits.IcMx = text(defaults.settings.IcMaxi);
    edits.IbMax = text(defaults.settings.IbMaxi);
    edits.IncIb = PasIbText(defaults.settings.PasIb);
    bench.settings.VceMaxi = defaults.settings.VceMaxi;
    edits.VceMx = text(defaults.settings.VceMaxi);
    shown.edits = std::move(edits);
    shown.LUA = u"UA=" + ShortNumberText(defaults.UA);
    shown.LUB = u"UB=" + ShortNumberText(defaults.UB);
    shown.PMax = u"P=" + text(defaults.PMax) + u"W";
    shown.shown = defaults.settings;
    return shown;
}

std::vector<std::pair<const char*, std::u16string>> HostSettingTexts(const QimCurvesSettings& settings)
{
    // IncIb is missing here because its text comes from PasIbText, not ShortNumberText.
    const std::pair<const char*, double> given[] = {
        {"VceMx", settings.VceMaxi}, {"IcMx", settings.IcMaxi}, {"IbMax", settings.IbMaxi},
        {"Vce", settings.VceTyp},    {"Tempera", settings.Tempe}};
    std::vector<std::pair<const char*, std::u16string>> texts;
    for (const auto& [name, value] : given)
        if (!std::isnan(value))
            texts.emplace_back(name, ShortNumberText(value));
    if (!std::isnan(settings.PasIb))
        texts.emplace_back("IncIb", PasIbText(settings.PasIb));
    return texts;
}

std::optional<BenchSettings> TypedSettings(const BenchEditTexts& texts, std::u16string* refusal)
{
    // Cleared first, so a null result with empty words can only mean the missing reader.
    refusal->clear();
    auto* read = MathEntry<StrQimToFloatFn>("StrQimToFloat");
    if (read == nullptr) {
        ReportError(Erreur::BenchStrToFloat);
        return std::nullopt;
    }
    struct Setting {
        const std::u16string& text;
        std::u16string_view name;
        double BenchSettings::*field;
    };
    // The order decides which refusal is given: with both Tempera and Vce unreadable, only Tempera
    // is named.
    const Setting settings[] = {{texts.Tempera, u"Tempera", &BenchSettings::Tempe},
                                {texts.IbMax, u"IbMax", &BenchSettings::IbMaxi},
                                {texts.Vce, u"Vce", &BenchSettings::VceTyp},
                                {texts.IcMx, u"IcMx", &BenchSettings::IcMaxi},
                                {texts.VceMx, u"VceMx", &BenchSettings::VceMaxi}};
    // Filled locally, so a refusal part way hands out no half-read settings.
    BenchSettings typed;
    for (const Setting& s : settings) {
        const double value = read(s.text.c_str());
        // Refuses infinities as well as NaN.
        if (!std::isfinite(value)) {
            *refusal = SettingRefused(s.name, s.text);
            return std::nullopt;
        }
        typed.*s.field = value;
    }
    if (!ReadLocalNumber(texts.IncIb, &typed.PasIb) || !std::isfinite(typed.PasIb)) {
        *refusal = SettingRefused(u"IncIb", texts.IncIb);
        return std::nullopt;
    }
    return typed;
}

PointerReadout ReadPointer(int32_t x, int32_t y, const BenchSettings& settings)
{
    PointerReadout readout;
    auto* lock = MathEntry<MathLockFn>("MathLock");
    if (lock == nullptr) {
        ReportError(Erreur::BenchMathLock);
        return readout;
    }
    const platform::MutexHandle mutex = lock();
    if (!platform::WaitMutex(mutex))
        return readout;
    // Declared before the formatter is looked up, so the early return below releases the mutex
    // too.
    MutexHeld held(mutex);
    auto* format = MathEntry<FloatToStrQimFn>("FloatToStrQim");
    if (format == nullptr) {
        ReportError(Erreur::BenchMouseFloatToStr);
        return readout;
    }
    auto reading = [&](std::u16string_view prefix, double value, std::u16string_view unit) {
        // Zero is written directly and does not pass through the formatter.
        return std::u16string(prefix) + (value == 0 ? std::u16string(u"0") : FormatQim(format, value)) +
               std::u16string(unit);
    };
    // Column 218 is the shared zero of both axes: Vce grows to the right, reaching VceMaxi at x =
    // 547 (329 pixels), and Ib grows to the left, reaching IbMaxi at x = 86 (132 pixels). Nothing
    // is clamped, so positions further out read beyond the maximum.
    if (x > 217)
        readout.xVceIb = reading(u"Vce=", (x - 218) * settings.VceMaxi / 329, u"V");
    else
        readout.xVceIb = reading(u"Ib=", (218 - x) * settings.IbMaxi / 132, u"A");
    // Ic grows upwards from 0 at y = 255 to IcMaxi at y = 3; from y = 256 down yIc stays null.
    if (y < 256)
        readout.yIc = reading(u"Ic=", (255 - y) * settings.IcMaxi / 252, u"A");
    return readout;
}

}  // namespace qimtra
