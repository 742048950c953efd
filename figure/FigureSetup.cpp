#include "figure/FigureSetup.h"

#include <cmath>
#include <string>
#include <string_view>

#include "model/DataBlock.h"
#include "model/TransistorFields.h"
#include "platform/LocaleFormat.h"
#include "plugin/Messages.h"

namespace qimtra {

namespace {

// A text of the string table without the blanks some entries carry at their ends.
std::u16string Text(uint16_t index)
{
    std::u16string_view text = ChargeTexte(index);
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);
    return std::u16string(text);
}

// The breakdown knee of the collector-emitter voltage: BVcbo / (BetaF + 1)^(1/n).
double BreakdownKnee(const double* Dpt)
{
    if (Dpt[Field::VCB] == 0.0 || Dpt[Field::NBV] == 0.0)
        return 0.0;
    const double knee = Dpt[Field::VCB] / std::pow(Dpt[IndexBetaF] + 1.0, 1.0 / Dpt[Field::NBV]);
    return std::isfinite(knee) && knee > 0.0 ? knee : 0.0;
}

}  // namespace

SafeArea RatedArea(const double* Dpt)
{
    SafeArea area;
    area.pMax = Dpt[Field::PMax];
    area.icLimit = Dpt[Field::IcMax];
    area.vceLimit = Dpt[Field::VceMax];
    if (area.vceLimit == 0.0) {
        area.vceLimit = BreakdownKnee(Dpt);
        area.vceFromKnee = area.vceLimit > 0.0;
    }
    return area;
}

FigureTexts CurrentFigureTexts()
{
    return {Text(122), Text(11), Text(13), Text(12), platform::DecimalSeparator()};
}

}  // namespace qimtra
