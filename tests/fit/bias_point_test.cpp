// The fit's operating points are the simulator's: points that the test bench
// solves (qimhost curves, the real circuit of generators, the transistor's
// eight lines and the math library's Newton) against the fit's direct solve of
// the same equations; and the measurements that need no bench.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "fit/BiasPoint.h"
#include "fit/Measures.h"
#include "tests/fit/SampleRecords.h"
#include "tests/host/RunQimhost.h"
#include "tests/support/CurvesCsv.h"

using namespace qimfit;
namespace Field = qimtra::Field;

namespace {

using BenchPoint = qimtest::CurvesRow;  // at the transistor's pins, signed

std::vector<BenchPoint> BenchCurves(int record, const std::vector<std::string>& options)
{
    const std::string csv = (std::filesystem::temp_directory_path() / ("fit-bench-" + std::to_string(record) + ".csv")).string();
    std::vector<std::string> args{"--db", std::string(QIM_SOURCE_DIR) + "/examples", "curves", std::to_string(record),
                                  "--csv", csv};
    args.insert(args.end(), options.begin(), options.end());
    const hosttest::Outcome run = hosttest::RunQimhost(args);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string text = hosttest::ReadFile(csv);
    std::filesystem::remove(csv);
    return qimtest::ReadCurvesCsv(text);
}

class AgainstTheBench : public ::testing::TestWithParam<int> {};

TEST_P(AgainstTheBench, OutputCurvesAgreeWithTheDirectSolve)
{
    const int record = GetParam();
    const StoredFields r = fittest::SampleRecord(record);
    const auto device = Device::FromRecord(r.data(), 25.0);
    ASSERT_TRUE(device);
    const double ibStep = r[Field::IcMax] / 20.0 / device->BetaF();
    const auto points = BenchCurves(record, {"--temp", "25", "--ib-step", std::to_string(ibStep), "--ib-max",
                                             std::to_string(4 * ibStep), "--vce-max", "10"});
    ASSERT_GT(points.size(), 100u);
    int compared = 0;
    // The solve takes forward magnitudes; the CSV is signed as the transistor sees it.
    const double sense = r[Field::Type] == 1.0 ? 1.0 : -1.0;
    for (const BenchPoint& row : points) {
        const double ib = sense * row.ib, vce = sense * row.vce, ic = sense * row.ic, vbe = sense * row.vbe;
        if (ib <= 0.0 || vce < 0.3)
            continue;
        const auto p = AtIbVce(*device, ib, vce);
        ASSERT_TRUE(p) << "Ib " << ib << " Vce " << vce;
        EXPECT_NEAR(p->currents.Ic(), ic, 1e-4 * ic) << "Ib " << ib << " Vce " << vce;
        EXPECT_NEAR(p->Vbe, vbe, 1e-4) << "Ib " << ib << " Vce " << vce;
        ++compared;
    }
    EXPECT_GT(compared, 50);
}

// An NPN and a PNP, small-signal and power.
INSTANTIATE_TEST_SUITE_P(SampleParts, AgainstTheBench, ::testing::Values(1, 4, 7, 10));

// Past the snapback of an open-base curve (the bench's base shunted by 100
// Mohm) the bench's points, found along the device's curve in its current,
// are solutions of the model: the direct solve at the point's collector
// current and Vbe gives the same Vce at the pins, and the shunt's current
// into the base.
struct Snapback {
    int record;
    const char* vceMax;
};

class OpenBaseSnapback : public ::testing::TestWithParam<Snapback> {};

TEST_P(OpenBaseSnapback, PointsBeyondTheTurnAreTheModelsOwn)
{
    const Snapback s = GetParam();
    const StoredFields r = fittest::SampleRecord(s.record);
    const auto device = Device::FromRecord(r.data(), 85.0);
    ASSERT_TRUE(device);
    const auto points = BenchCurves(s.record, {"--temp", "85", "--ib-step", "1", "--ib-max", "1e-12", "--vce-max", s.vceMax});
    ASSERT_EQ(points.size(), 331u);
    constexpr double kBaseShunt_Ohm = 1e8;
    const double sense = r[Field::Type] == 1.0 ? 1.0 : -1.0;
    int compared = 0;
    for (const BenchPoint& row : points) {
        const double vce = sense * row.vce, ic = sense * row.ic, vbe = sense * row.vbe;
        if (ic < 1e-3)
            continue;  // below the turn
        // Started from the inner voltages that the pins give (the base current is negligible).
        const double re = device->Resistance_Ohm(Element::EmitterResistance);
        const double rc = device->Resistance_Ohm(Element::CollectorResistance);
        const double vbeInner = vbe - ic * re;
        const auto p = SolveBias(*device, {Quantity::Ic, ic}, {Quantity::Vbe, vbe}, vbeInner,
                                 vbeInner - (vce - ic * (rc + re)));
        ASSERT_TRUE(p) << "Ic " << ic;
        EXPECT_NEAR(p->Vce, vce, 1e-7 * vce) << "Ic " << ic;
        // The base balances on the shunt's current: a small difference of
        // amperes, which the CSV's nine digits of Vbe give to a few %.
        EXPECT_NEAR(p->currents.Ib(), -vbe / kBaseShunt_Ohm, 0.2 * vbe / kBaseShunt_Ohm) << "Ic " << ic;
        ++compared;
    }
    EXPECT_GT(compared, 10);
}

// A 2N3904 and a 2N2907A at 85 degC, whose curves turn below their breakdown voltage.
INSTANTIATE_TEST_SUITE_P(SampleParts, OpenBaseSnapback, ::testing::Values(Snapback{3, "110"}, Snapback{4, "300"}),
                         [](const auto& info) { return fittest::SampleName(info.param.record); });

TEST(BiasPoint, EachSolveMeetsItsTwoConditions)
{
    const auto device = Device::FromRecord(fittest::SampleRecord(1).data(), 25.0);
    ASSERT_TRUE(device);
    const auto active = AtIcVce(*device, 10e-3, 5.0);
    ASSERT_TRUE(active);
    EXPECT_NEAR(active->currents.Ic(), 10e-3, 1e-12);
    EXPECT_NEAR(active->Vce, 5.0, 1e-12);
    const auto saturated = AtIcIb(*device, 150e-3, 15e-3);
    ASSERT_TRUE(saturated);
    EXPECT_NEAR(saturated->currents.Ib(), 15e-3, 1e-14);
    EXPECT_LT(saturated->Vce, 0.5);
    EXPECT_GT(saturated->vbcInner, 0.0);  // both junctions forward: saturation
    const auto openBase = OpenBaseAtIc(*device, 1e-3);
    ASSERT_TRUE(openBase);
    EXPECT_NEAR(openBase->currents.Ib(), 0.0, 1e-15);
    EXPECT_GT(openBase->Vce, 20.0);
    const auto openEmitter = OpenEmitterAtVcb(*device, 30.0);
    ASSERT_TRUE(openEmitter);
    EXPECT_NEAR(openEmitter->Vcb, 30.0, 1e-9);
    EXPECT_LT(std::fabs(openEmitter->currents.Ie()), 1e-9 * openEmitter->currents.Ic());
}

TEST(Measures, CapacitancesFollowTheDepletionLaw)
{
    const StoredFields r = fittest::SampleRecord(1);
    const auto device = Device::FromRecord(r.data(), 25.0);
    ASSERT_TRUE(device);
    const auto c10 = device->Capacitance_F(Junction::BaseCollector, -10.0);
    const auto c1 = device->Capacitance_F(Junction::BaseCollector, -1.0);
    ASSERT_TRUE(c10 && c1);
    // Cj0 / (1 + V / Vbi)^m + the constant part; the constant part alone bounds it below.
    EXPECT_GT(*c1, *c10);
    EXPECT_GT(*c10, r[Field::CCx]);
    EXPECT_LT(*c1, r[Field::CjC0] + r[Field::CCx]);
}

}  // namespace
