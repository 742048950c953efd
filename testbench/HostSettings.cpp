/*
 * Settles the settings of a host's sweep and converts them back to the host's layout. Each default
 * is formatted as text and parsed again, which rounds it, while a number the host gave passes
 * through unrounded and unchecked.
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
    auto* format = MathEntry<FloatToStrQimFn>("FloatToStrQim");
    auto* parse = MathEntry<StrQimToFloatFn>("StrQimToFloat");
    if (format == nullptr || parse == nullptr)
        return value;
    const double read = parse(FormatQim(format, value).c_str());
    // Text that does not parse to a finite number falls back to the unrounded default.
    return std::isfinite(read) ? read : value;
}

// The Ib step as the masked edit holds it: "0.0000e+0".
double AsStep(double value)
{
    // Keeps five significant digits: 0.0000123456 becomes 1.2346e-05 and is read back as
    // 0.000012346.
    char text[64];
    std::snprintf(text, sizeof text, "%.4e", value);
    return std::strtod(text, nullptr);
}

double Pick(double given, double byDefault) { return std::isnan(given) ? byDefault : given; }

}  // namespace

BenchSettings SettingsOrDefaults(const QimCurvesSettings& asked, const BenchSettings& d)
{
    BenchSettings s;
    s.VceMaxi = Pick(asked.vceMax, AsShown(d.VceMaxi));
    s.IcMaxi = Pick(asked.icMax, AsShown(d.IcMaxi));
    s.IbMaxi = Pick(asked.ibMax, AsShown(d.IbMaxi));
    s.PasIb = Pick(asked.ibStep, AsStep(d.PasIb));
    s.VceTyp = Pick(asked.vceTyp, AsShown(d.VceTyp));
    s.Tempe = Pick(asked.temperature, AsShown(d.Tempe));
    return s;
}

QimCurvesSettings AsHostSettings(int32_t record, const BenchSettings& s)
{
    return {record, s.VceMaxi, s.IcMaxi, s.IbMaxi, s.PasIb, s.VceTyp, s.Tempe};
}

}  // namespace qimtra
