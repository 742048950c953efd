/*
 * Completes a host's settings with defaults that have been through text and back, since formatting
 * may drop digits and a sweep from the unrounded default could differ from the window's. Values
 * the host gave skip that rounding.
 */
#include "testbench/HostSettings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "plugin/MathLibrary.h"

namespace qimtra {

namespace {

// A default through the math library's text, as the window's edit holds it.
double AsShown(double value)
{
    // Without both library entries the default is used unrounded, as it is when its text does not
    // read back as a finite number.
    auto* format = MathEntry<FloatToStrQimFn>("FloatToStrQim");
    auto* parse = MathEntry<StrQimToFloatFn>("StrQimToFloat");
    if (format == nullptr || parse == nullptr)
        return value;
    const double read = parse(FormatQim(format, value).c_str());
    return std::isfinite(read) ? read : value;
}

// The Ib step as the masked edit holds it: "0.0000e+0".
double AsStep(double value)
{
    // 1.23456e-6 is printed as 1.2346e-06 and comes back as 1.2346e-6.
    char text[64];
    std::snprintf(text, sizeof text, "%.4e", value);
    return std::strtod(text, nullptr);
}

// Only NaN means not given; zero, negative and infinite values count as the host's choice.
double Pick(double given, double byDefault) { return std::isnan(given) ? byDefault : given; }

}  // namespace

BenchSettings SettingsOrDefaults(const QimCurvesSettings& asked, const BenchSettings& d)
{
    BenchSettings s;
    s.VceMaxi = Pick(asked.VceMaxi, AsShown(d.VceMaxi));
    s.IcMaxi = Pick(asked.IcMaxi, AsShown(d.IcMaxi));
    s.IbMaxi = Pick(asked.IbMaxi, AsShown(d.IbMaxi));
    s.PasIb = Pick(asked.PasIb, AsStep(d.PasIb));
    s.VceTyp = Pick(asked.VceTyp, AsShown(d.VceTyp));
    s.Tempe = Pick(asked.Tempe, AsShown(d.Tempe));
    return s;
}

QimCurvesSettings AsHostSettings(int32_t record, const BenchSettings& s)
{
    return {.record = record,
            .VceMaxi = s.VceMaxi,
            .IcMaxi = s.IcMaxi,
            .IbMaxi = s.IbMaxi,
            .PasIb = s.PasIb,
            .VceTyp = s.VceTyp,
            .Tempe = s.Tempe};
}

}  // namespace qimtra
