#include "fit/Measures.h"

#include <cmath>
#include <map>
#include <numbers>

#include "fit/BiasPoint.h"

namespace qimfit {

namespace {

std::optional<double> PositiveOrNothing(double v)
{
    if (std::isfinite(v) && v > 0.0)
        return v;
    return std::nullopt;
}

// fT = gm / (2 pi (Cbe + Cbc)) at the operating point, with the transconductance
// of the collector current on the inner base-emitter voltage.
std::optional<double> TransitionFrequency(const DcDevice& device, const BiasPoint& p)
{
    const double step = 1e-6;
    const auto up = device.Currents(p.vbeInner + step, p.vbcInner);
    const auto down = device.Currents(p.vbeInner - step, p.vbcInner);
    const auto cbe = device.CapacitanceBe_F(p.vbeInner);
    const auto cbc = device.CapacitanceBc_F(p.vbcInner);
    if (!up || !down || !cbe || !cbc)
        return std::nullopt;
    const double gm = (up->Ic() - down->Ic()) / (2 * step);
    return PositiveOrNothing(gm / (2 * std::numbers::pi * (*cbe + *cbc)));
}

}  // namespace

std::optional<double> ModelValue(const DcDevice& device, const DatasheetPoint& point)
{
    switch (point.kind) {
    case PointKind::Hfe:
        if (const auto p = AtIcVce(device, point.ic, point.vce))
            return PositiveOrNothing(p->currents.Ic() / p->currents.Ib());
        break;
    case PointKind::VbeOn:
        if (const auto p = AtIcVce(device, point.ic, point.vce))
            return PositiveOrNothing(p->Vbe);
        break;
    case PointKind::Ft:
        if (const auto p = AtIcVce(device, point.ic, point.vce))
            return TransitionFrequency(device, *p);
        break;
    case PointKind::VceSat:
        if (const auto p = AtIcIb(device, point.ic, point.ib))
            return PositiveOrNothing(p->Vce);
        break;
    case PointKind::VbeSat:
        if (const auto p = AtIcIb(device, point.ic, point.ib))
            return PositiveOrNothing(p->Vbe);
        break;
    case PointKind::BVceo:
        if (const auto p = OpenBaseAtIc(device, point.ic))
            return PositiveOrNothing(p->Vce);
        break;
    case PointKind::BVcbo:
        if (const auto p = OpenEmitterAtIc(device, point.ic))
            return PositiveOrNothing(p->Vcb);
        break;
    case PointKind::Icbo:
        if (const auto p = OpenEmitterAtVcb(device, point.vcb))
            return PositiveOrNothing(p->currents.Ic());
        break;
    case PointKind::Cob:
        // Emitter open: the inner junction takes the whole reverse voltage.
        if (const auto c = device.CapacitanceBc_F(-point.vcb))
            return PositiveOrNothing(*c);
        break;
    case PointKind::Cib:
        if (const auto c = device.CapacitanceBe_F(-point.veb))
            return PositiveOrNothing(*c);
        break;
    }
    return std::nullopt;
}

std::vector<std::optional<double>> ModelValues(const Record& record, const std::vector<DatasheetPoint>& points)
{
    std::map<double, std::optional<DcDevice>> devices;  // one per temperature
    std::vector<std::optional<double>> values;
    values.reserve(points.size());
    for (const DatasheetPoint& point : points) {
        auto found = devices.find(point.temperature_degC);
        if (found == devices.end())
            found = devices.emplace(point.temperature_degC, DcDevice::Make(record, point.temperature_degC)).first;
        values.push_back(found->second ? ModelValue(*found->second, point) : std::nullopt);
    }
    return values;
}

}  // namespace qimfit
