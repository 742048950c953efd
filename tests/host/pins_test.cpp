// What qimhost curves reports is at the transistor's own pins: the bench's
// source voltage lies behind the generator's 1 ohm, which carries the
// collector's current, and every value is signed as the transistor sees it.
// Sweeps through breakdown get through, or say where and why they stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/RunQimhost.h"
#include "tests/support/CurvesCsv.h"
#include "tests/support/HostHarness.h"
#include "tests/support/LocaleText.h"
#include "tests/support/TemporaryFolder.h"

using hosttest::Contains;
using hosttest::Outcome;
using hosttest::RunQimhost;

namespace {

constexpr double kSourceResistance_Ohm = 1.0;

class Pins : public ::testing::Test {
protected:
    void SetUp() override { folder = qimtest::TemporaryDatabaseFolder(); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The rows of `qimhost curves PART options --csv -`.
    std::vector<qimtest::CurvesRow> Sweep(const std::string& part, std::vector<std::string> options,
                                          Outcome* outcome = nullptr)
    {
        std::vector<std::string> args{"--db", folder, "curves", part, "--csv", "-"};
        args.insert(args.end(), options.begin(), options.end());
        const Outcome run = RunQimhost(args);
        if (outcome != nullptr)
            *outcome = run;
        EXPECT_EQ(run.status, 0) << run.err;
        return qimtest::ReadCurvesCsv(run.out);
    }
    std::string folder;
};

// Every row: the pins' Vce is the source voltage less the 1 ohm's drop; the
// source and its resistance close the collector's loop in both types.
struct PartCase {
    const char* part;
    bool npn;
};

class PinsOfEachType : public Pins, public ::testing::WithParamInterface<PartCase> {};

TEST_P(PinsOfEachType, VceIsTheSourceVoltageLessTheDropOfTheSeriesResistance)
{
    const PartCase c = GetParam();
    const std::vector<qimtest::CurvesRow> rows = Sweep(c.part, {"--vce-max", "5"});
    ASSERT_GT(rows.size(), 1000u);
    const double sense = c.npn ? 1.0 : -1.0;
    bool forwardSeen = false;
    for (const qimtest::CurvesRow& r : rows) {
        // (The CSV holds nine significant digits.)
        ASSERT_NEAR(r.vce, r.vsrc - kSourceResistance_Ohm * r.ic, 1e-8 * (std::fabs(r.vsrc) + std::fabs(r.ic)) + 1e-15)
            << c.part << " Ib " << r.ib << " Vsrc " << r.vsrc;
        // Signed as the transistor sees them: the grid and the base current
        // point the way of the type, and so does Vbe wherever a base current flows.
        ASSERT_GE(sense * r.vsrc, 0.0);
        ASSERT_GE(sense * r.ib, 0.0);
        if (r.ib != 0.0 && sense * r.vce > 1.0) {
            ASSERT_GT(sense * r.vbe, 0.5) << c.part;
            ASSERT_GT(sense * r.ic, 0.0) << c.part;
            forwardSeen = true;
        }
    }
    EXPECT_TRUE(forwardSeen);
}

INSTANTIATE_TEST_SUITE_P(Samples, PinsOfEachType,
                         ::testing::Values(PartCase{"2N2222A", true}, PartCase{"2N2907A", false},
                                           PartCase{"2N3055", true}, PartCase{"BD140", false}),
                         [](const auto& info) { return std::string(info.param.part); });

TEST_F(Pins, ABaseCurrentAtZeroSourceVoltageFlowsOutOfAnNpnsCollector)
{
    const std::vector<qimtest::CurvesRow> rows = Sweep("2N2222A", {"--vce-max", "2", "--ib-step", "1m"});
    int checked = 0;
    for (const qimtest::CurvesRow& r : rows)
        if (r.vsrc == 0.0 && r.ib > 0.0) {
            // Both junctions forward: the base current leaves through the collector too.
            EXPECT_LT(r.ic, 0.0) << "Ib " << r.ib;
            EXPECT_GT(r.vce, 0.0) << "the drop of a current out of the collector raises its pin";
            ++checked;
        }
    EXPECT_EQ(checked, 2);
}

TEST_F(Pins, A2N3055AtIb400mAReaches4AWithin1point1VAtItsPins)
{
    const std::vector<qimtest::CurvesRow> rows =
        Sweep("2N3055", {"--ib-step", "0.4", "--ib-max", "0.4", "--vce-max", "10", "--ic-max", "10"});
    double vceAt4A = NAN;
    for (const qimtest::CurvesRow& r : rows)
        if (r.ib == 0.4 && r.ic >= 4.0) {
            vceAt4A = r.vce;
            break;
        }
    ASSERT_FALSE(std::isnan(vceAt4A));
    EXPECT_LE(vceAt4A, 1.1);
}

TEST_F(Pins, TheTableStandsWhereThePinsAreAtTheTypicalVce)
{
    Outcome run;
    const std::vector<qimtest::CurvesRow> rows =
        Sweep("2N3055", {"--ib-step", "0.4", "--ib-max", "0.4", "--vce-max", "10", "--ic-max", "10"}, &run);
    ASSERT_TRUE(Contains(run.err, "At Vce = 1 V at the pins (interpolated between the sweep's points):")) << run.err;
    // The second curve's row, against the two rows of the CSV around 1 V at the pins.
    const std::vector<std::string> lines = qimtest::TextLines(run.err);
    const auto row = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("     2 "); });
    ASSERT_NE(row, lines.end()) << run.err;
    double curve = 0, ib = 0, ic = 0, vbe = 0;
    ASSERT_EQ(std::sscanf(row->c_str(), "%lf %lf %lf %lf", &curve, &ib, &ic, &vbe), 4) << *row;
    const qimtest::CurvesRow* below = nullptr;
    const qimtest::CurvesRow* above = nullptr;
    for (const qimtest::CurvesRow& r : rows)
        if (r.ib == 0.4) {
            if (r.vce < 1.0)
                below = &r;
            else if (above == nullptr)
                above = &r;
        }
    ASSERT_NE(below, nullptr);
    ASSERT_NE(above, nullptr);
    const double t = (1.0 - below->vce) / (above->vce - below->vce);
    EXPECT_NEAR(ic, below->ic + t * (above->ic - below->ic), 1e-4 * ic);  // the table's four digits
    EXPECT_NEAR(vbe, below->vbe + t * (above->vbe - below->vbe), 1e-4);
    // The bench's source is far above 1 V there: 8 A through the 1 ohm.
    EXPECT_GT(below->vsrc, 8.0);
}

// The open-base sweep of a 2N3904 up into its breakdown, at every temperature
// of the datasheets. Above about 40 degC the leakage turns the transistor on
// before the junction reaches its breakdown voltage and the curve snaps back
// (at 85 degC from 93.5 V at 1.5 nA to tens of amperes on the 1 ohm load
// line): the point past that turn is found along the device's own curve.
class OpenBaseSweep : public Pins, public ::testing::WithParamInterface<const char*> {};

TEST_P(OpenBaseSweep, GetsThroughTheBreakdownKnee)
{
    Outcome run;
    const std::vector<qimtest::CurvesRow> rows =
        Sweep("2N3904", {"--ib-max", "1e-12", "--ib-step", "1", "--vce-max", "110", "--temp", GetParam()}, &run);
    EXPECT_EQ(rows.size(), 331u) << run.err;
    ASSERT_FALSE(rows.empty());
    // Past the knee: far more current than leakage, the pins held below the source.
    EXPECT_GT(rows.back().ic, 1e-3);
    EXPECT_LT(rows.back().vce, 110.0 - 1.0);
    // Every point a solution of the circuit as it is: the pins are the source
    // less the 1 ohm's drop, the current runs into the collector, and the
    // base, shunted by 100 Mohm, never pulls the emitter junction into reverse.
    for (const qimtest::CurvesRow& r : rows) {
        ASSERT_NEAR(r.vce, r.vsrc - kSourceResistance_Ohm * r.ic, 1e-8 * (r.vsrc + std::fabs(r.ic)) + 1e-15);
        if (r.vsrc > 1.0) {
            ASSERT_GT(r.ic, 0.0) << "Vsrc " << r.vsrc;
            ASSERT_GT(r.vbe, -1e-3) << "Vsrc " << r.vsrc;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Temperatures, OpenBaseSweep, ::testing::Values("-40", "25", "85", "125"),
                         [](const auto& info) { return std::string(info.param[0] == '-' ? "minus" : "") +
                                                       std::string(info.param[0] == '-' ? info.param + 1 : info.param) + "C"; });

// At 85 degC the snapback is a jump in the current: the last point below the
// turn carries nanoamperes, the first beyond it amperes, on the 1 ohm load line
// of its own source voltage, with the pins below the turning voltage.
TEST_F(Pins, TheOpenBaseCurveSnapsBackPastItsTurningPoint)
{
    const std::vector<qimtest::CurvesRow> rows =
        Sweep("2N3904", {"--ib-max", "1e-12", "--ib-step", "1", "--vce-max", "110", "--temp", "85"});
    ASSERT_EQ(rows.size(), 331u);
    const auto jump = std::adjacent_find(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return b.ic > 1e6 * std::max(a.ic, 1e-15);
    });
    ASSERT_NE(jump, rows.end());
    const qimtest::CurvesRow& before = *jump;
    const qimtest::CurvesRow& after = *(jump + 1);
    EXPECT_LT(before.ic, 1e-6);
    EXPECT_GT(after.ic, 1.0);
    EXPECT_LT(after.vce, before.vce - 10.0) << "the pins fall back as the current jumps";
    // Beyond it the curve goes on from there: the current rises with the source.
    for (auto r = jump + 1; r + 1 != rows.end(); ++r)
        ASSERT_GT((r + 1)->ic, r->ic) << "Vsrc " << (r + 1)->vsrc;
}

// A math library whose Newton stops converging above 5 V of source: no retry
// gets past that point, and qimhost says so and keeps what it has.
TEST_F(Pins, ASweepThatStopsSaysWhereAndKeepsItsPoints)
{
    const std::string libraries = qimtest::MakeTemporaryFolder("qimlibs");
    for (const auto& entry : std::filesystem::directory_iterator(qimtest::BinaryDir()))
        if (entry.path().extension() == ".so" && entry.path().filename() != "libquorvis.so")
            std::filesystem::create_symlink(entry.path(), std::filesystem::path(libraries) / entry.path().filename());
    std::filesystem::create_symlink(qimtest::BinaryPath("libfake_quorvis_stalling.so"),
                                    std::filesystem::path(libraries) / "libquorvis.so");
    const std::vector<std::string> args{"--libdir", libraries, "--db", folder, "curves", "2N3904", "--ib-max", "1e-12",
                                        "--ib-step", "1", "--vce-max", "10", "--csv", "-"};
    const Outcome run = RunQimhost(args);
    // The same into a file: it keeps the same rows and says where it stopped.
    std::vector<std::string> toFile = args;
    toFile.back() = folder + "/curves.csv";
    const Outcome intoFile = RunQimhost(toFile);
    std::filesystem::remove_all(libraries);
    EXPECT_EQ(intoFile.status, 1) << intoFile.err;
    EXPECT_EQ(hosttest::ReadFile(toFile.back()), run.out);
    ASSERT_EQ(run.status, 1) << run.err;
    // The first grid point above 5 V is 165 x 10 V / 329; before it lie the
    // 165 grid points from 0 V and the one at the typical 1 V.
    EXPECT_TRUE(Contains(run.err, "qimhost: the sweep stopped: the point at Vsrc = 5.0152 V of curve 1 (Ib = 0 A) "
                                  "did not converge, even when tried again from the point before it; the 166 points "
                                  "before it are kept")) << run.err;
    const std::vector<std::string> lines = qimtest::TextLines(run.out);
    ASSERT_EQ(lines.size(), 1u + 166u + 1u) << run.out;
    EXPECT_EQ(lines.back(), "# the sweep stopped here: the point at Vsrc = 5.0152 V of curve 1 (Ib = 0 A) did not "
                            "converge");
    // The rows before it are all there, in the sweep's order.
    double last = -1.0;
    for (size_t k = 1; k + 1 < lines.size(); ++k) {
        qimtest::CurvesRow r;
        ASSERT_TRUE(qimtest::ReadCsvNumbers(lines[k], {&r.ib, &r.vsrc, &r.vce, &r.ic, &r.vbe})) << lines[k];
        EXPECT_GT(r.vsrc, last);
        EXPECT_LE(r.vsrc, 5.0);
        last = r.vsrc;
    }
}

}  // namespace
