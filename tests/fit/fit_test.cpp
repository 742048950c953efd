// The fit itself: a known record recovered from its own points, and a
// datasheet no record can meet reported as a failed fit with its best result.
#include <gtest/gtest.h>

#include <cmath>

#include "fit/BiasPoint.h"
#include "fit/FitFields.h"
#include "fit/Fitter.h"
#include "fit/Measures.h"
#include "tests/fit/SampleRecords.h"

using namespace qimfit;
namespace Field = qimtra::Field;

namespace {

DatasheetPoint Point(PointKind kind, double a, double b)
{
    DatasheetPoint p;
    p.kind = kind;
    if (kind == PointKind::VceSat || kind == PointKind::VbeSat) {
        p.ic = a;
        p.ib = b;
    } else {
        p.ic = a;
        p.vce = b;
    }
    return p;
}

// The datasheet a known record writes: typical hFE and Vbe over the active
// region and two saturation points, each the record's own value.
Datasheet DatasheetOf(const StoredFields& known)
{
    Datasheet d;
    d.polarity = known[0] == 1.0 ? Polarity::Npn : Polarity::Pnp;
    d.name = "known";
    for (double ic : {0.1e-3, 1e-3, 10e-3, 50e-3, 150e-3})
        for (double vce : {2.0, 10.0}) {
            d.points.push_back(Point(PointKind::Hfe, ic, vce));
            d.points.push_back(Point(PointKind::VbeOn, ic, vce));
        }
    d.points.push_back(Point(PointKind::VceSat, 150e-3, 15e-3));
    d.points.push_back(Point(PointKind::VbeSat, 150e-3, 15e-3));
    int line = 1;
    const auto values = ModelValues(known, d.points);
    for (size_t i = 0; i < d.points.size(); ++i) {
        EXPECT_TRUE(values[i]);
        d.points[i].limits.typ = values[i].value_or(1.0);
        d.points[i].line = line++;
    }
    return d;
}

TEST(Fit, RecoversTheCurvesOfAKnownRecordFromADifferentStart)
{
    const StoredFields known = fittest::SampleRecord(1);  // the 2N2222A
    const Datasheet d = DatasheetOf(known);
    // A different start: every field the fit moves off by a factor of 1.5 to 2.
    StoredFields start = known;
    int k = 0;
    for (const FitField& f : FieldsToFit(d)) {
        const double factor = (k++ % 2 == 0) ? 1.5 : 0.5;
        start[f.index] = std::clamp(start[f.index] * factor, f.lower, f.upper);
    }
    const FitResult fit = FitDatasheet(d, start);
    EXPECT_TRUE(fit.met);
    const auto original = Device::FromRecord(known.data(), 25.0);
    const auto fitted = Device::FromRecord(fit.record.data(), 25.0);
    ASSERT_TRUE(original && fitted);
    // The output curves in the active region: Ic at Ib from 1 uA to 1 mA and Vce from 1 to 30 V.
    for (double ib : {1e-6, 10e-6, 100e-6, 1e-3})
        for (double vce : {1.0, 5.0, 15.0, 30.0}) {
            const auto a = AtIbVce(*original, ib, vce);
            const auto b = AtIbVce(*fitted, ib, vce);
            ASSERT_TRUE(a && b);
            EXPECT_NEAR(b->currents.Ic(), a->currents.Ic(), 0.01 * a->currents.Ic()) << "Ib " << ib << " Vce " << vce;
            EXPECT_NEAR(b->Vbe, a->Vbe, 0.01 * a->Vbe) << "Ib " << ib << " Vce " << vce;
        }
    // And every field stays within its range.
    for (const FitField& f : FitFields()) {
        EXPECT_GE(fit.record[f.index], f.lower) << "field " << f.index;
        EXPECT_LE(fit.record[f.index], f.upper) << "field " << f.index;
    }
}

TEST(Fit, AGainThatNoSmallSignalPartReachesEndsWithTheBestFitMarkedAsFailed)
{
    Datasheet d;
    d.polarity = Polarity::Npn;
    d.name = "impossible";
    d.points.push_back(Point(PointKind::Hfe, 1.0, 5.0));
    d.points.back().limits.min = 10000;
    d.points.back().line = 1;
    d.ratings.icMax_A = 0.1;  // a small-signal part: the die of a 100 mA transistor
    const FitResult fit = FitDatasheet(d, StartRecord(d, std::nullopt));
    EXPECT_FALSE(fit.met);
    ASSERT_EQ(fit.points.size(), 1u);
    EXPECT_FALSE(fit.points[0].met);
    ASSERT_TRUE(fit.points[0].model);
    EXPECT_LT(*fit.points[0].model, 10000.0);
    EXPECT_LT(fit.points[0].deviation, 0.0);
    EXPECT_EQ(fit.record[Field::IcMax], 0.1);  // the best fit is still a whole record
}

TEST(Fit, StartsFromTheTemplateScaledToThePartAndKeepsTheRatings)
{
    Datasheet d;
    d.polarity = Polarity::Pnp;
    d.points.push_back(Point(PointKind::Hfe, 1.0, 2.0));
    d.points.back().limits.min = 20;
    d.ratings.icMax_A = 6.0;
    d.ratings.pd_W = 40.0;
    d.ratings.tjMax_degC = 150.0;
    const StoredFields start = StartRecord(d, std::nullopt);
    EXPECT_EQ(start[Field::Type], 2.0);
    EXPECT_EQ(start[Field::IcMax], 6.0);
    EXPECT_EQ(start[Field::PMax], 40.0);
    EXPECT_EQ(start[Field::TMax], 150.0);
    EXPECT_DOUBLE_EQ(start[Field::RTh], (150.0 - 25.0) / 40.0);  // from Tj max and Pd when no thermal resistance is given
    // Without a current rating the die is scaled to twice the largest test current (2 A, not 6 A).
    const StoredFields unrated = StartRecord(Datasheet{Polarity::Pnp, "", "", d.points, {}}, std::nullopt);
    EXPECT_NEAR(start[Field::S] / unrated[Field::S], 3.0, 1e-12);
    EXPECT_NEAR(unrated[Field::RB] / start[Field::RB], 3.0, 1e-12);  // the base resistance against it
}

}  // namespace
