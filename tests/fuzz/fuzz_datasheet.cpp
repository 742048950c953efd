// The datasheet reader on arbitrary text (the TOML parser inside it is built
// from its headers in the sanitizer and fuzz builds, so that both see it): it
// never fails harshly, gives either a datasheet or a reason with the file's
// name, and a datasheet it accepts holds only what the fit may work with.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "fit/Datasheet.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

bool Usable(double v) { return std::isfinite(v) && std::fpclassify(v) != FP_SUBNORMAL; }

void CheckPositive(const std::optional<double>& v, const char* what)
{
    if (v)
        QIM_FUZZ_CHECK(Usable(*v) && *v > 0.0, std::string(what) + " is not a positive normal number");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const qimfit::DatasheetRead read = qimfit::ParseDatasheet(text, "fuzz.toml");
    QIM_FUZZ_CHECK(read.datasheet.has_value() == read.error.empty(), "a datasheet and a reason, or neither");
    if (!read.datasheet) {
        QIM_FUZZ_CHECK(read.error.rfind("fuzz.toml", 0) == 0, "the reason does not name the file: " + read.error);
        return 0;
    }
    const qimfit::Datasheet& d = *read.datasheet;
    QIM_FUZZ_CHECK(!d.points.empty() && d.points.size() <= 1000, "points: " + std::to_string(d.points.size()));
    for (const qimfit::DatasheetPoint& p : d.points) {
        for (double v : {p.ic, p.ib, p.vce, p.vcb, p.veb})
            QIM_FUZZ_CHECK(Usable(v) && v >= 0.0, "a condition is not a usable magnitude");
        QIM_FUZZ_CHECK(Usable(p.temperature_degC) && p.temperature_degC > -273.15, "a temperature below 0 K");
        const qimfit::Limits& l = p.limits;
        QIM_FUZZ_CHECK(l.min || l.typ || l.max, "a point without limits");
        CheckPositive(l.min, "min");
        CheckPositive(l.typ, "typ");
        CheckPositive(l.max, "max");
    }
    const qimfit::Ratings& r = d.ratings;
    for (const auto& v : {r.icMax_A, r.pd_W, r.rthJa_degC_per_W, r.vceo_V, r.vcbo_V, r.vebo_V})
        CheckPositive(v, "a rating");
    if (r.tjMax_degC)
        QIM_FUZZ_CHECK(*r.tjMax_degC > 25.0 && *r.tjMax_degC <= 1000.0, "tj_max not above the ambient");
    if (r.vceo_V && r.vcbo_V)
        QIM_FUZZ_CHECK(*r.vceo_V <= *r.vcbo_V, "vceo above vcbo");
    return 0;
}
