/*
 * Works on plain lists of points, without any drawing calls: it cuts curves and polygons to a
 * chart, places labels, samples the rating limits and turns sweeps into bands. SafeAreaEdge takes
 * its heights from AllowedCurrent. The three band functions share Envelope and differ only in the
 * values they pick from a run; BandOutline turns their result into a closed polygon, the form
 * ClipPolygon takes. SpreadEnvelope alone keeps state between calls, folding run after run into a
 * low and a high one.
 */
#include "figure/FigureGeometry.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

namespace qimtra {

ClippedCurve ClipToScale(const std::vector<XY>& curve, double yMax)
{
    ClippedCurve out;
    for (size_t k = 0; k < curve.size(); ++k) {
        const XY& p = curve[k];
        // Written as a negation so that a NaN counts as on the scale, like a value equal to yMax.
        if (!(p.y > yMax)) {
            out.points.push_back(p);
            continue;
        }
        XY edge{p.x, yMax};
        // From (1, 4) to (2, 8) with yMax = 5 the crossing is at x = 1 + 1 x 1 / 4 = 1.25. A curve
        // that starts above the scale has no previous point and exits at its own x.
        if (k > 0) {
            const XY& q = curve[k - 1];
            if (p.y != q.y)
                edge.x = q.x + (yMax - q.y) * (p.x - q.x) / (p.y - q.y);
        }
        out.points.push_back(edge);
        out.exit = edge;
        // The curve ends here even if later points fall below yMax again.
        break;
    }
    return out;
}

std::vector<double> SpreadLabels(const std::vector<double>& wanted, double gap, double low, double high)
{
    const size_t n = wanted.size();
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    // `order` maps rank to input index; the stable sort keeps labels with equal wishes in their
    // input order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return wanted[a] < wanted[b]; });
    std::vector<double> place(n);
    if (n == 0)
        return place;
    // Only the n - 1 gaps between the places count. Five labels with gap 10 in 0 to 20 would need
    // 40, so they get steps of 5 instead.
    if (gap * static_cast<double>(n - 1) > high - low) {
        const double step = n > 1 ? (high - low) / static_cast<double>(n - 1) : 0.0;
        for (size_t r = 0; r < n; ++r)
            place[order[r]] = low + step * static_cast<double>(r);
        return place;
    }
    // Runs of touching labels. A run starts where the mean of its members'
    // wishes, each less its offset in the run, puts it (within the bounds);
    // runs that overlap are merged, which keeps every move as small as the
    // neighbours allow.
    struct Run {
        size_t first, count;
        double shiftedSum;  // sum of wanted - gap x offset in the run
    };
    // The upper bound leaves room for the rest of the run. The fit check above keeps it from
    // falling below `low`, which std::clamp requires.
    auto start = [&](const Run& r) {
        return std::clamp(r.shiftedSum / static_cast<double>(r.count), low,
                          high - gap * static_cast<double>(r.count - 1));
    };
    std::vector<Run> runs;
    for (size_t r = 0; r < n; ++r) {
        runs.push_back({r, 1, wanted[order[r]]});
        // A merge can move the run's start down into the run before it, so the test repeats. The
        // small tolerance keeps rounding from merging runs that just touch.
        while (runs.size() > 1) {
            const Run& c = runs.back();
            const Run& p = runs[runs.size() - 2];
            if (start(p) + gap * static_cast<double>(p.count) <= start(c) + 1e-9)
                break;
            // Each member of `c` moves p.count places further into the run, hence the product.
            // Wishes 20 and 24 with gap 10 give (20 + 24 - 10) / 2 = 17, so the labels land at 17
            // and 27. The result is built before pop_back because `c` and `p` refer into `runs`.
            const Run merged{p.first, p.count + c.count,
                             p.shiftedSum + c.shiftedSum - gap * static_cast<double>(p.count * c.count)};
            runs.pop_back();
            runs.back() = merged;
        }
    }
    for (const Run& r : runs)
        for (size_t i = 0; i < r.count; ++i)
            place[order[r.first + i]] = start(r) + gap * static_cast<double>(i);
    return place;
}

double AllowedCurrent(const SafeArea& area, double vce)
{
    // A voltage exactly at the limit still counts as allowed, so the edge SafeAreaEdge ends there
    // does not drop to zero.
    if (area.vceLimit > 0.0 && vce > area.vceLimit)
        return 0.0;
    double allowed = std::numeric_limits<double>::infinity();
    if (area.icLimit > 0.0)
        allowed = area.icLimit;
    // At Vce = 0 the hyperbola has no finite value, so only the current limit counts. With 0.5 W
    // and 0.2 A, 2 V allows 0.2 A and 5 V allows 0.1 A.
    if (area.pMax > 0.0 && vce > 0.0)
        allowed = std::min(allowed, area.pMax / vce);
    return allowed;
}

std::vector<XY> SafeAreaEdge(const SafeArea& area, double VceMaxi, double IcMaxi, int samples)
{
    std::vector<XY> edge;
    const double end = area.vceLimit > 0.0 ? std::min(area.vceLimit, VceMaxi) : VceMaxi;
    if (!(end > 0.0) || samples < 1)
        return edge;
    std::vector<double> xs;
    for (int k = 0; k <= samples; ++k)
        xs.push_back(end * k / samples);
    // The corner where the hyperbola meets the current limit, and where it
    // enters the chart.
    if (area.pMax > 0.0) {
        // Without these points the line between two samples would cut across the bend. With 0.5 W,
        // a limit of 0.1 A and a chart up to 0.2 A they lie at 5 V and 2.5 V. An unrated current
        // gives 0, which the test drops.
        for (double corner : {area.icLimit > 0.0 ? area.pMax / area.icLimit : 0.0, area.pMax / IcMaxi})
            if (corner > 0.0 && corner < end)
                xs.push_back(corner);
    }
    std::sort(xs.begin(), xs.end());
    // The cap also turns the infinite current of an unrated part into the top of the chart.
    for (double x : xs)
        edge.push_back({x, std::min(AllowedCurrent(area, x), IcMaxi)});
    return edge;
}

std::vector<XY> PowerHyperbola(double pMax, double VceMaxi, double IcMaxi, int samples)
{
    std::vector<XY> curve;
    if (!(pMax > 0.0) || !(VceMaxi > 0.0) || !(IcMaxi > 0.0) || samples < 1)
        return curve;
    const double start = pMax / IcMaxi;
    // The hyperbola is still above the chart at its right edge: 2 W on a chart of 0.1 A by 10 V
    // would only enter at 20 V.
    if (start >= VceMaxi)
        return curve;
    // Even steps in log(Vce) keep the bend as smooth as the flat part.
    const double ratio = std::log(VceMaxi / start);
    for (int k = 0; k <= samples; ++k) {
        // Each step multiplies the voltage by the same factor: from 1 V to 16 V in 4 steps gives
        // 1, 2, 4, 8 and 16 V.
        const double v = start * std::exp(ratio * k / samples);
        curve.push_back({v, pMax / v});
    }
    return curve;
}

std::vector<XY> ClipPolygon(const std::vector<XY>& polygon, double xMin, double xMax, double yMin, double yMax)
{
    // Sutherland and Hodgman: one edge of the box after the other.
    struct Edge {
        bool (*inside)(const XY&, double);
        XY (*cross)(const XY&, const XY&, double);
        double limit;
    };
    // The divisor cannot be zero, since a crossing is only asked for when the two points lie on
    // different sides of the limit.
    auto atX = [](const XY& a, const XY& b, double x) { return XY{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
    auto atY = [](const XY& a, const XY& b, double y) { return XY{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
    const Edge edges[] = {
        {[](const XY& p, double v) { return p.x >= v; }, atX, xMin},
        {[](const XY& p, double v) { return p.x <= v; }, atX, xMax},
        {[](const XY& p, double v) { return p.y >= v; }, atY, yMin},
        {[](const XY& p, double v) { return p.y <= v; }, atY, yMax},
    };
    std::vector<XY> out = polygon;
    for (const Edge& e : edges) {
        if (out.empty())
            break;
        std::vector<XY> in;
        in.swap(out);
        for (size_t k = 0; k < in.size(); ++k) {
            const XY& a = in[k];
            // The modulo joins the last point to the first, which closes the polygon.
            const XY& b = in[(k + 1) % in.size()];
            const bool aIn = e.inside(a, e.limit), bIn = e.inside(b, e.limit);
            if (aIn)
                out.push_back(a);
            // Kept corner first, crossing second, so the outline stays in order. From (8, 0) to
            // (12, 4) with xMax = 10 this adds (8, 0), then (10, 2).
            if (aIn != bIn)
                out.push_back(e.cross(a, b, e.limit));
        }
    }
    return out;
}

void SpreadEnvelope::Add(const SweepRun& run)
{
    // The first run is copied whole and fixes which curves and points exist. Later runs only widen
    // Ic and Vbe; the other values remain those of the first.
    if (count_++ == 0) {
        low_ = run;
        high_ = run;
        return;
    }
    auto fold = [](double& low, double& high, double v) {
        if (std::isfinite(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    };
    // Points are paired by index, not by voltage or current, so the runs must share one sweep
    // grid.
    for (size_t k = 0; k < low_.curves.size() && k < run.curves.size(); ++k)
        for (size_t m = 0; m < low_.curves[k].points.size() && m < run.curves[k].points.size(); ++m) {
            fold(low_.curves[k].points[m].ic, high_.curves[k].points[m].ic, run.curves[k].points[m].ic);
            fold(low_.curves[k].points[m].vbe, high_.curves[k].points[m].vbe, run.curves[k].points[m].vbe);
        }
    for (size_t m = 0; m < low_.typical.size() && m < run.typical.size(); ++m) {
        fold(low_.typical[m].ic, high_.typical[m].ic, run.typical[m].ic);
        fold(low_.typical[m].vbe, high_.typical[m].vbe, run.typical[m].vbe);
    }
}

std::vector<SweepRun> SpreadEnvelope::Runs() const
{
    if (count_ == 0)
        return {};
    // A band needs only the smallest and largest value at a point, so these two can stand in for
    // all the runs as a series' spread.
    return {low_, high_};
}

std::vector<XY> BandOutline(const Band& band)
{
    std::vector<XY> outline;
    for (size_t m = 0; m < band.x.size(); ++m)
        outline.push_back({band.x[m], band.upper[m]});
    // The index is tested before it is decremented, so the unsigned count does not wrap in the
    // loop body. Two points at x = 1, 2 with lower 3, 4 and upper 5, 6 give (1, 5), (2, 6), (2,
    // 4), (1, 3).
    for (size_t m = band.x.size(); m-- > 0;)
        outline.push_back({band.x[m], band.lower[m]});
    return outline;
}

namespace {

std::vector<const SweepRun*> Runs(const TemperatureSeries& series)
{
    // The pointers refer into `series`, which must outlive the list.
    std::vector<const SweepRun*> runs{&series.nominal};
    for (const SweepRun& run : series.spread)
        runs.push_back(&run);
    return runs;
}

// The envelope at each of `count` points of the nominal run; `value` gives a
// run's value at a point, if the run has it.
Band Envelope(const TemperatureSeries& series, size_t count,
              const std::function<std::optional<XY>(const SweepRun&, size_t)>& value)
{
    Band band;
    const std::vector<const SweepRun*> runs = Runs(series);
    for (size_t m = 0; m < count; ++m) {
        const std::optional<XY> nominal = value(series.nominal, m);
        if (!nominal)
            continue;
        // The bounds start inverted, so lo > hi afterwards means that no run had a finite value
        // here. Such a point is skipped in all three lists, which keeps their lengths equal as
        // BandOutline needs.
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const SweepRun* run : runs)
            if (const std::optional<XY> v = value(*run, m); v && std::isfinite(v->y)) {
                lo = std::min(lo, v->y);
                hi = std::max(hi, v->y);
            }
        if (lo > hi)
            continue;
        // The x is the nominal run's; an x that differs in another run has no effect.
        band.x.push_back(nominal->x);
        band.lower.push_back(lo);
        band.upper.push_back(hi);
    }
    return band;
}

}  // namespace

Band OutputBand(const TemperatureSeries& series, size_t k)
{
    if (k >= series.nominal.curves.size())
        return {};
    return Envelope(series, series.nominal.curves[k].points.size(),
                    [k](const SweepRun& run, size_t m) -> std::optional<XY> {
                        // A shorter run is passed over at the points it lacks and still counts at
                        // the others.
                        if (k >= run.curves.size() || m >= run.curves[k].points.size())
                            return std::nullopt;
                        const CurvePoint& p = run.curves[k].points[m];
                        return XY{p.vce, p.ic};
                    });
}

Band TransferBand(const TemperatureSeries& series)
{
    return Envelope(series, series.nominal.typical.size(), [](const SweepRun& run, size_t m) -> std::optional<XY> {
        if (m >= run.typical.size())
            return std::nullopt;
        return XY{run.typical[m].ibSet, run.typical[m].ic};
    });
}

Band InputBand(const TemperatureSeries& series)
{
    return Envelope(series, series.nominal.typical.size(), [](const SweepRun& run, size_t m) -> std::optional<XY> {
        if (m >= run.typical.size())
            return std::nullopt;
        return XY{run.typical[m].ibSet, run.typical[m].vbe};
    });
}

}  // namespace qimtra
