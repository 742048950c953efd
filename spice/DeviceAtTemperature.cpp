/*
 * Evaluates the model at the temperature held in t and turns its refusal into NaN for both
 * currents, which callers can filter out.
 */
#include "spice/DeviceAtTemperature.h"

#include <limits>

namespace qimspice {

TerminalCurrents ModelCurrents(const SpiceDevice& d, const Temperature& t, double Vbe_V, double Vbc_V)
{
    const std::optional<qimtra::JunctionCurrents> i = d.device.CurrentsAt(t.TempC_degC, Vbe_V, Vbc_V);
    if (!i)
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    return {i->Ib(), i->Ic()};
}

}  // namespace qimspice
