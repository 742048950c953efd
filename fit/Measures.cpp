#include "fit/Measures.h"

#include <cmath>
#include <map>
#include <utility>

#include "fit/BiasPoint.h"

namespace qimfit {

namespace {

std::optional<double> PositiveOrNothing(double v)
{
    if (std::isfinite(v) && v > 0.0)
        return v;
    return std::nullopt;
}

// fT = gm / (2 pi (Cbe + Cbc)) at the operating point's inner voltages.
std::optional<double> TransitionFrequency(const Device& device, const BiasPoint& p)
{
    const std::optional<double> fT = device.TransitionFrequency_Hz(p.vbeInner, p.vbcInner);
    return fT ? PositiveOrNothing(*fT) : std::nullopt;
}

// The output conductance dIc/dVce at the point's base current, as an h-parameter
// measurement holds it, from the points 1 % of Vce on either side.
std::optional<double> OutputConductance(const Device& device, const BiasPoint& p)
{
    const double step = 0.01 * p.Vce;
    const double ib = p.currents.Ib();
    const auto up = AtIbVce(device, ib, p.Vce + step);
    const auto down = AtIbVce(device, ib, p.Vce - step);
    if (!up || !down)
        return std::nullopt;
    return PositiveOrNothing((up->currents.Ic() - down->currents.Ic()) / (up->Vce - down->Vce));
}

// One device at one temperature with the operating points solved on it so
// far. A datasheet gives hFE, Vbe(on) and fT at the same Ic and Vce, and
// Vce(sat) and Vbe(sat) at the same Ic and Ib: each condition is solved once.
struct SolvedDevice {
    std::optional<Device> device;
    std::map<std::pair<double, double>, std::optional<BiasPoint>> atIcVce, atIcIb;

    const std::optional<BiasPoint>& AtIcVce(double ic, double vce)
    {
        auto found = atIcVce.find({ic, vce});
        if (found == atIcVce.end())
            found = atIcVce.emplace(std::pair{ic, vce}, qimfit::AtIcVce(*device, ic, vce)).first;
        return found->second;
    }
    const std::optional<BiasPoint>& AtIcIb(double ic, double ib)
    {
        auto found = atIcIb.find({ic, ib});
        if (found == atIcIb.end())
            found = atIcIb.emplace(std::pair{ic, ib}, qimfit::AtIcIb(*device, ic, ib)).first;
        return found->second;
    }
};

// One point on a device made at the point's temperature.
std::optional<double> ModelValue(SolvedDevice& solved, const DatasheetPoint& point)
{
    const Device& device = *solved.device;
    switch (point.kind) {
    case PointKind::Hfe:
        if (const auto& p = solved.AtIcVce(point.ic, point.vce))
            return PositiveOrNothing(p->currents.Ic() / p->currents.Ib());
        break;
    case PointKind::VbeOn:
        if (const auto& p = solved.AtIcVce(point.ic, point.vce))
            return PositiveOrNothing(p->Vbe);
        break;
    case PointKind::Ft:
        if (const auto& p = solved.AtIcVce(point.ic, point.vce))
            return TransitionFrequency(device, *p);
        break;
    case PointKind::Hoe:
        if (const auto& p = solved.AtIcVce(point.ic, point.vce))
            return OutputConductance(device, *p);
        break;
    case PointKind::EarlyVoltage:
        if (const auto& p = solved.AtIcVce(point.ic, point.vce))
            if (const auto g = OutputConductance(device, *p))
                return PositiveOrNothing(p->currents.Ic() / *g - p->Vce);
        break;
    case PointKind::VceSat:
        if (const auto& p = solved.AtIcIb(point.ic, point.ib))
            return PositiveOrNothing(p->Vce);
        break;
    case PointKind::VbeSat:
        if (const auto& p = solved.AtIcIb(point.ic, point.ib))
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
        if (const auto c = device.Capacitance_F(Junction::BaseCollector, -point.vcb))
            return PositiveOrNothing(*c);
        break;
    case PointKind::Cib:
        if (const auto c = device.Capacitance_F(Junction::BaseEmitter, -point.veb))
            return PositiveOrNothing(*c);
        break;
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::optional<double>> ModelValues(const StoredFields& record, const std::vector<DatasheetPoint>& points)
{
    std::map<double, SolvedDevice> devices;  // one per temperature
    std::vector<std::optional<double>> values;
    values.reserve(points.size());
    for (const DatasheetPoint& point : points) {
        auto found = devices.find(point.temperature_degC);
        if (found == devices.end())
            found = devices.emplace(point.temperature_degC,
                                    SolvedDevice{Device::FromRecord(record.data(), point.temperature_degC), {}, {}})
                        .first;
        values.push_back(found->second.device ? ModelValue(found->second, point) : std::nullopt);
    }
    return values;
}

}  // namespace qimfit
