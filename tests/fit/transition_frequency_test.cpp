// The transition frequency from the model's own charge (its capacitance
// lines, not a simulator): at a constant collector current the diffusion
// charge follows the transport current's temperature law, so fT moves by tens
// of percent over the temperature range, as silicon's does, not by decades.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "fit/Measures.h"
#include "tests/fit/SampleRecords.h"

namespace qimfit {
namespace {

std::optional<double> FtAt(int record, double temperature_degC)
{
    DatasheetPoint p{};
    p.kind = PointKind::Ft;
    p.ic = 10e-3;
    p.vce = 5.0;
    p.temperature_degC = temperature_degC;
    p.limits.typ = 1.0;
    return ModelValues(fittest::SampleRecord(record), {p}).at(0);
}

class TransitionFrequency : public ::testing::TestWithParam<int> {};

TEST_P(TransitionFrequency, At10mAMovesLittleWithTheTemperature)
{
    const int record = GetParam();
    std::vector<double> ft;
    for (const double t : {-40.0, 25.0, 85.0, 125.0}) {
        const std::optional<double> f = FtAt(record, t);
        ASSERT_TRUE(f) << fittest::SampleName(record) << " at " << t << " degC";
        ft.push_back(*f);
    }
    std::printf("%-9s fT at 10 mA, 5 V: %.4g Hz (-40 degC) %.4g Hz (25) %.4g Hz (85) %.4g Hz (125)\n",
                fittest::SampleName(record).c_str(), ft[0], ft[1], ft[2], ft[3]);
    EXPECT_LT(ft[1] / ft[2], 1.5) << fittest::SampleName(record);
    EXPECT_LT(ft[2] / ft[1], 1.5) << fittest::SampleName(record);
    // Over the whole range it stays within a factor of two of 25 degC.
    for (const double f : ft) {
        EXPECT_LT(f / ft[1], 2.0) << fittest::SampleName(record);
        EXPECT_GT(f / ft[1], 0.5) << fittest::SampleName(record);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, TransitionFrequency, ::testing::Range(1, fittest::SampleCount + 1));

}  // namespace
}  // namespace qimfit
