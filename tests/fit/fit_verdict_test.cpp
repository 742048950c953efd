// The fit's verdict where it is decided: a model value a hair inside or
// outside a datasheet limit, a fit that has to end inside an upper limit it
// pushes against, the six digits the fitted fields are stored with, the start
// rule for the Early voltage and a point that has no solution.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "fit/FitFields.h"
#include "fit/Fitter.h"
#include "fit/Measures.h"
#include "tests/fit/SampleRecords.h"

using namespace qimfit;
namespace Field = qimtra::Field;

namespace {

DatasheetPoint AtIcVce(PointKind kind, double ic, double vce)
{
    DatasheetPoint p;
    p.kind = kind;
    p.ic = ic;
    p.vce = vce;
    p.line = 1;
    return p;
}

DatasheetPoint AtIcIb(PointKind kind, double ic, double ib)
{
    DatasheetPoint p;
    p.kind = kind;
    p.ic = ic;
    p.ib = ib;
    p.line = 1;
    return p;
}

double ValueOf(const StoredFields& record, const DatasheetPoint& point)
{
    const auto values = ModelValues(record, {point});
    EXPECT_TRUE(values.at(0));
    return values.at(0).value_or(1.0);
}

// A limit 0.5 % on either side of the model's value decides the verdict; the
// residual is the distance past the limit.
TEST(FitVerdict, ALimitHalfAPercentInsideOrOutsideDecides)
{
    const StoredFields known = fittest::SampleRecord(1);  // the 2N2222A
    struct Case {
        const char* name;
        PointKind kind;
        double a, b;  // ic and vce, or ic and ib
    };
    const Case kinds[] = {
        {"hFE at 10 mA, 10 V", PointKind::Hfe, 10e-3, 10.0},
        {"Vbe(on) at 10 mA, 10 V", PointKind::VbeOn, 10e-3, 10.0},
        {"Vce(sat) at 150 mA, 15 mA", PointKind::VceSat, 150e-3, 15e-3},
    };
    struct Limit {
        const char* name;
        double minShare, maxShare;  // the limit as a share of the model's value; 0 for none
        bool met;
        double deviation;  // past the limit broken, as a share of it
    };
    const Limit limits[] = {
        {"max 0.5 % above", 0, 1.005, true, 0.0},
        {"max 0.5 % below", 0, 1 / 1.005, false, 0.005},
        {"min 0.5 % below", 1 / 1.005, 0, true, 0.0},
        {"min 0.5 % above", 1.005, 0, false, 1 / 1.005 - 1},
        {"min and max 0.5 % around", 1 / 1.005, 1.005, true, 0.0},
        {"min and max 0.5 % above", 1.005, 1.01, false, 1 / 1.005 - 1},
    };
    for (const Case& k : kinds) {
        DatasheetPoint point =
            k.kind == PointKind::VceSat ? AtIcIb(k.kind, k.a, k.b) : AtIcVce(k.kind, k.a, k.b);
        const double v = ValueOf(known, point);
        for (const Limit& l : limits) {
            SCOPED_TRACE(std::string(k.name) + ", " + l.name);
            point.limits = {};
            if (l.minShare > 0)
                point.limits.min = v * l.minShare;
            if (l.maxShare > 0)
                point.limits.max = v * l.maxShare;
            Datasheet d;
            d.points = {point};
            const std::vector<PointResult> assessed = Assess(d, known);
            ASSERT_EQ(assessed.size(), 1u);
            ASSERT_TRUE(assessed[0].model);
            EXPECT_EQ(*assessed[0].model, v);
            EXPECT_EQ(assessed[0].met, l.met);
            EXPECT_NEAR(assessed[0].deviation, l.deviation, 1e-9);
        }
    }
}

// A typical value alone is met within 10 % for a voltage and 20 % otherwise.
TEST(FitVerdict, ATypicalValueAloneIsMetWithinItsTolerance)
{
    const StoredFields known = fittest::SampleRecord(1);
    DatasheetPoint hfe = AtIcVce(PointKind::Hfe, 10e-3, 10.0);
    DatasheetPoint vbe = AtIcVce(PointKind::VbeOn, 10e-3, 10.0);
    const double h = ValueOf(known, hfe), u = ValueOf(known, vbe);
    struct Case {
        DatasheetPoint* point;
        double typ;
        bool met;
    } cases[] = {
        {&hfe, h / 1.195, true},  {&hfe, h / 1.205, false}, {&hfe, h / 0.805, true}, {&hfe, h / 0.795, false},
        {&vbe, u / 1.095, true},  {&vbe, u / 1.105, false}, {&vbe, u / 0.905, true}, {&vbe, u / 0.895, false},
    };
    for (const Case& c : cases) {
        c.point->limits = {};
        c.point->limits.typ = c.typ;
        Datasheet d;
        d.points = {*c.point};
        const PointResult r = Assess(d, known).at(0);
        EXPECT_EQ(r.met, c.met) << PointKindName(c.point->kind) << " typ " << c.typ;
    }
}

// The datasheet a known record writes at typical values, with one hFE point
// that only gives a maximum below the record's own value: the fit has to bend
// the record to meet it, and ends inside it.
TEST(FitVerdict, AFitPushingAgainstAnUpperLimitEndsInsideIt)
{
    const StoredFields known = fittest::SampleRecord(1);
    Datasheet d;
    d.name = "bounded";
    for (double ic : {1e-3, 10e-3, 100e-3})
        d.points.push_back(AtIcVce(PointKind::Hfe, ic, 2.0));
    d.points.push_back(AtIcVce(PointKind::Hfe, 10e-3, 10.0));
    const auto values = ModelValues(known, d.points);
    for (size_t i = 0; i < d.points.size(); ++i) {
        ASSERT_TRUE(values[i]);
        d.points[i].line = static_cast<int>(i) + 1;
        d.points[i].limits.typ = *values[i];
    }
    DatasheetPoint& bounded = d.points.back();
    const double max = 0.9 * *bounded.limits.typ;
    bounded.limits = {};
    bounded.limits.max = max;
    const FitResult fit = FitDatasheet(d, known);
    ASSERT_TRUE(fit.points.back().model);
    EXPECT_LE(*fit.points.back().model, max);
    EXPECT_TRUE(fit.met);
}

// Each fitted field is stored to six significant digits: no more (the file
// reads well) and no fewer (three would move a point by up to 0.5 %).
TEST(FitVerdict, TheFittedFieldsAreStoredToSixSignificantDigits)
{
    const StoredFields known = fittest::SampleRecord(1);
    Datasheet d;
    d.name = "digits";
    for (double ic : {0.1e-3, 1e-3, 10e-3, 100e-3})
        for (double vce : {2.0, 10.0})
            d.points.push_back(AtIcVce(PointKind::Hfe, ic, vce)), d.points.push_back(AtIcVce(PointKind::VbeOn, ic, vce));
    d.points.push_back(AtIcIb(PointKind::VceSat, 150e-3, 15e-3));
    const auto values = ModelValues(known, d.points);
    for (size_t i = 0; i < d.points.size(); ++i) {
        ASSERT_TRUE(values[i]);
        d.points[i].line = static_cast<int>(i) + 1;
        d.points[i].limits.typ = *values[i] * (i % 2 == 0 ? 1.03 : 0.98);  // a part a little off the record
    }
    const StoredFields start = StartRecord(d, std::nullopt);
    const FitResult fit = FitDatasheet(d, start);
    auto digits = [](double v) {
        for (int n = 1; n <= 17; ++n) {
            char text[40];
            std::snprintf(text, sizeof text, "%.*e", n - 1, v);
            if (std::strtod(text, nullptr) == v)
                return n;
        }
        return 17;
    };
    int moved = 0, longest = 0;
    for (const FitField& f : FieldsToFit(d)) {
        const double v = fit.record[f.index];
        if (v == start[f.index])
            continue;  // kept: a field the points hardly moved
        ++moved;
        EXPECT_LE(digits(v), 6) << "field " << f.index << " = " << v;
        longest = std::max(longest, digits(v));
    }
    EXPECT_GT(moved, 10);
    EXPECT_EQ(longest, 6);
}

// The Early voltage starts above the avalanche voltage that the breakdowns
// put in, so that the model's base charge holds at the start.
TEST(FitVerdict, TheEarlyVoltageStartsAboveTheAvalancheVoltage)
{
    for (double bvcbo : {60.0, 300.0, 800.0}) {  // the Early voltage's range ends at 1000 V
        Datasheet d;
        d.points.push_back(AtIcVce(PointKind::Hfe, 10e-3, 10.0));
        d.points.back().limits.min = 50;
        DatasheetPoint breakdown;
        breakdown.kind = PointKind::BVcbo;
        breakdown.ic = 10e-6;
        breakdown.limits.min = bvcbo;
        d.points.push_back(breakdown);
        for (const std::optional<StoredFields>& stored : {std::optional<StoredFields>{}, std::optional(fittest::SampleRecord(1))}) {
            const StoredFields start = StartRecord(d, stored);
            EXPECT_NEAR(start[Field::VCB], 1.02 * bvcbo, 1e-9 * bvcbo);
            EXPECT_GE(start[Field::UA], 1.2 * start[Field::VCB] * (1 - 1e-12)) << bvcbo;
        }
    }
}

// Points that pull against each other: hFE 150 at 10 and 100 mA, and a
// Vce(sat) of 0.1 V at a forced gain of 230, above it. The fit cannot meet them
// all; a record on which a measurement has no solution is the worst result of
// all, not a way out of a point it cannot meet.
TEST(FitVerdict, TheBestFitOfPointsItCannotMeetKeepsEveryPointSolvable)
{
    Datasheet d;
    d.name = "conflicting";
    for (double ic : {10e-3, 100e-3}) {
        d.points.push_back(AtIcVce(PointKind::Hfe, ic, 10.0));
        d.points.back().limits.typ = 150;
    }
    d.points.push_back(AtIcIb(PointKind::VceSat, 100e-3, 100e-3 / 230));
    d.points.back().limits.typ = 0.1;
    const StoredFields start = fittest::SampleRecord(1);
    for (const std::optional<double>& v : ModelValues(start, d.points))
        ASSERT_TRUE(v);  // every point solvable at the start
    const FitResult fit = FitDatasheet(d, start);
    EXPECT_FALSE(fit.met);
    for (const PointResult& p : fit.points) {
        ASSERT_TRUE(p.model) << PointKindName(p.point.kind) << " " << PointConditions(p.point);
        EXPECT_LT(std::fabs(p.deviation), 1.0) << PointKindName(p.point.kind) << " " << PointConditions(p.point);
    }
}

}  // namespace
