// Fits that stay physical: a datasheet that only an unphysical part meets fails
// with the bound that stops it named; the breakdowns the fit reports are the
// model's own; the Vbe figures and the Early voltage shape the fit; the sample
// records lie within the ranges of silicon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "fit/BiasPoint.h"
#include "fit/FitFields.h"
#include "fit/FitReport.h"
#include "fit/Fitter.h"
#include "fit/Measures.h"
#include "tests/fit/SampleRecords.h"
#include "tests/host/RunQimhost.h"
#include "tests/support/TemporaryFolder.h"

using namespace qimfit;
namespace Field = qimtra::Field;

namespace {

Datasheet Read(const std::string& text)
{
    const DatasheetRead read = ParseDatasheet(text, "test.toml");
    EXPECT_TRUE(read.datasheet) << read.error;
    return read.datasheet.value_or(Datasheet{});
}

FitResult FitFromTemplate(const Datasheet& d) { return FitDatasheet(d, StartRecord(d, std::nullopt)); }

bool Names(const FitResult& fit, const std::string& what, bool upper)
{
    return std::any_of(fit.bounds.begin(), fit.bounds.end(), [&](const BoundReached& b) {
        return b.what.find(what) != std::string::npos && b.upper == upper;
    });
}

std::string AllBounds(const FitResult& fit)
{
    std::string text;
    for (const BoundReached& b : fit.bounds)
        text += BoundText(b) + "\n";
    return text;
}

struct Unphysical {
    const char* what;
    const char* datasheet;
    const char* bound;  // the quantity whose bound stops the fit
    bool upper;
};

void PrintTo(const Unphysical& u, std::ostream* out) { *out << u.what; }

class UnphysicalDatasheet : public ::testing::TestWithParam<Unphysical> {};

TEST_P(UnphysicalDatasheet, FailsWithTheBoundNamed)
{
    const Unphysical& u = GetParam();
    const FitResult fit = FitFromTemplate(Read(u.datasheet));
    EXPECT_FALSE(fit.met);
    EXPECT_TRUE(Names(fit, u.bound, u.upper)) << AllBounds(fit);
    // The best fit stays a silicon part: every field within its range.
    for (const FitField& f : FieldsToFit(Read(u.datasheet))) {
        EXPECT_GE(fit.record[f.index], f.lower * (1 - 1e-9)) << "field " << f.index;
        EXPECT_LE(fit.record[f.index], f.upper * (1 + 1e-9)) << "field " << f.index;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, UnphysicalDatasheet,
    ::testing::Values(
        // BVcbo hardly above BVceo at a gain of 200: an avalanche exponent of
        // about 50, where silicon has 3 to 6.
        Unphysical{"breakdowns_too_close",
                   "type = \"NPN\"\n[[hfe]]\nic = 2e-3\nvce = 5\nmin = 200\ntyp = 300\n"
                   "[bvceo]\nic = 1e-3\nmin = 45\n[bvcbo]\nmax = 50\n[ratings]\nic_max = 0.8\n",
                   "NBV", true},
        // 0.45 V at 100 mA on a 100 mA die: a saturation current that only an
        // emitter of square centimetres gives.
        Unphysical{"vbe_too_low",
                   "type = \"NPN\"\n[[hfe]]\nic = 10e-3\nvce = 5\nmin = 100\n"
                   "[[vbe_on]]\nic = 0.1\nvce = 5\ntyp = 0.45\nmax = 0.47\n[ratings]\nic_max = 0.1\n",
                   "29 S", true},
        // An output conductance that needs an Early voltage of 2 V.
        Unphysical{"early_voltage_too_low",
                   "type = \"PNP\"\n[[hfe]]\nic = 10e-3\nvce = 5\ntyp = 150\n"
                   "[[early_voltage]]\nic = 10e-3\nvce = 5\nmax = 2\n[ratings]\nic_max = 0.5\n",
                   "26 UA", false}),
    [](const ::testing::TestParamInfo<Unphysical>& info) { return std::string(info.param.what); });

// The collector current with the emitter open at the terminal Vcb, solved by
// Newton on both junctions from a floating emitter's usual voltage (not by the
// bisections the fit's BVcbo takes).
std::optional<double> OpenEmitterIc(const Device& device, double vcb)
{
    const auto p = SolveBias(device, {Quantity::Ie, 0.0}, {Quantity::Vcb, vcb}, -0.3, -vcb);
    if (!p)
        return std::nullopt;
    return p->currents.Ic();
}

// The Vcb at which the emitter-open collector current reaches `ic`, stepping
// up from 1 V in 0.1 % steps (a point past the breakdown has no solution).
std::optional<double> EmitterOpenBreakdown(const Device& device, double ic)
{
    double previous = 1.0;
    for (double vcb = 1.0; vcb < 3000.0; vcb *= 1.001) {
        const auto now = OpenEmitterIc(device, vcb);
        if (!now || *now >= ic)
            return vcb == 1.0 ? std::nullopt : std::optional<double>(0.5 * (previous + vcb));
        previous = vcb;
    }
    return std::nullopt;
}

class SampleBreakdown : public ::testing::TestWithParam<int> {};

TEST_P(SampleBreakdown, FitsBVcboIsTheModelsEmitterOpenBreakdown)
{
    const StoredFields r = fittest::SampleRecord(GetParam());
    const auto device = Device::FromRecord(r.data(), 25.0);
    ASSERT_TRUE(device);
    DatasheetPoint bvcbo;
    bvcbo.kind = PointKind::BVcbo;
    bvcbo.ic = 10e-6;
    const auto fitted = ModelValues(r, {bvcbo})[0];
    const auto model = EmitterOpenBreakdown(*device, bvcbo.ic);
    ASSERT_TRUE(fitted && model) << fittest::SampleName(GetParam());
    EXPECT_NEAR(*fitted, *model, 0.02 * *model) << fittest::SampleName(GetParam());
    // The multiplication's voltage is where the breakdown lies: the fit's
    // figure is the part's, not a point where the measurement gave up.
    EXPECT_NEAR(*fitted, r[Field::VCB], 0.02 * r[Field::VCB]);
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleBreakdown, ::testing::Range(1, fittest::SampleCount + 1));

// The same breakdown as ngspice finds it on the exported subcircuit, the
// emitter left open (1 Tohm to ground), the collector swept.
class SubcircuitBreakdown : public ::testing::TestWithParam<int> {};

TEST_P(SubcircuitBreakdown, FitsBVcboIsWhatNgspiceFindsOnTheSubcircuit)
{
    if (qimtest::RunProgram("ngspice", {"--version"}).status != 0)
        GTEST_SKIP() << "ngspice is not installed";
    const int record = GetParam();
    const StoredFields r = fittest::SampleRecord(record);
    DatasheetPoint bvcbo;
    bvcbo.kind = PointKind::BVcbo;
    bvcbo.ic = 10e-6;
    const auto fitted = ModelValues(r, {bvcbo})[0];
    ASSERT_TRUE(fitted);
    const std::string folder = qimtest::MakeTemporaryFolder("fit-bvcbo");
    const std::string library = folder + "/part.lib", netlist = folder + "/open-emitter.cir";
    const auto exported = hosttest::RunQimhost({"--db", std::string(QIM_SOURCE_DIR) + "/examples", "spice",
                                                std::to_string(record), "--subckt", "--out", library});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::smatch name;
    const std::string text = hosttest::ReadFile(library);
    ASSERT_TRUE(std::regex_search(text, name, std::regex(R"(\.subckt (\S+))")));
    const double sign = r[Field::Type] == 1.0 ? 1.0 : -1.0, top = 1.1 * *fitted;
    std::ofstream(netlist) << "* emitter open\n.include " << library << "\nVc c 0 0\nVb b 0 0\nRopen e 0 1e12\n"
                           << "X1 c b e " << name[1] << "\n.control\ndc Vc 0 " << sign * top << " " << sign * top / 4000
                           << "\nlet ic = " << -sign << "*i(Vc)\nmeas dc vbd when ic=" << bvcbo.ic
                           << " cross=1\nquit\n.endc\n.end\n";
    const auto run = qimtest::RunProgram("ngspice", {"-b", netlist});
    std::filesystem::remove_all(folder);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(run.out, found, std::regex(R"(vbd\s*=\s*(\S+))"))) << run.out << run.err;
    const double spice = std::fabs(std::stod(found[1]));
    EXPECT_NEAR(*fitted, spice, 0.02 * spice) << fittest::SampleName(record);
}

// An NPN and a PNP, small-signal, power and high-voltage.
INSTANTIATE_TEST_SUITE_P(Samples, SubcircuitBreakdown, ::testing::Values(2, 4, 7, 8));

TEST(PhysicalFit, BVcboOfAPartWhoseReverseEarlyVoltageIsSmallIsItsBreakdown)
{
    // A reverse Early voltage of 3 V makes the base charge vanish at Vb'e' near
    // -3 V: the open-emitter point must be found above it.
    StoredFields r = fittest::SampleRecord(2);
    r[Field::UB] = 3.0;
    r[Field::UA] = 2 * r[Field::VCB];
    const auto device = Device::FromRecord(r.data(), 25.0);
    ASSERT_TRUE(device);
    const auto p = OpenEmitterAtIc(*device, 10e-6);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->currents.Ic(), 10e-6, 0.01 * 10e-6);
    EXPECT_NEAR(p->Vcb, r[Field::VCB], 0.01 * r[Field::VCB]);
}

// A datasheet whose Vbe(on) is typ only at one current besides its gain.
std::string VbeDatasheet(double vbe)
{
    return "type = \"NPN\"\n[[hfe]]\nic = 10e-3\nvce = 5\ntyp = 200\n[[vbe_on]]\nic = 10e-3\nvce = 5\ntyp = " +
           std::to_string(vbe) + "\n[ratings]\nic_max = 0.2\n";
}

TEST(PhysicalFit, TheVbeOfTheDatasheetTakesPart)
{
    for (double vbe : {0.64, 0.72}) {
        const Datasheet d = Read(VbeDatasheet(vbe));
        const FitResult fit = FitFromTemplate(d);
        EXPECT_TRUE(fit.met) << vbe;
        ASSERT_EQ(fit.points.size(), 2u);
        ASSERT_TRUE(fit.points[1].model);
        EXPECT_NEAR(*fit.points[1].model, vbe, 0.005) << AllBounds(fit);
    }
}

TEST(PhysicalFit, AVbeGivenAsAMaximumOnlyKeepsThePartBelowIt)
{
    // A power part's datasheet that gives only maximums of Vbe: the fitted
    // junction lies clearly below the maximum at the smallest current, not on it.
    const Datasheet d = Read("type = \"NPN\"\n[[hfe]]\nic = 1\nvce = 5\nmin = 10\nmax = 40\n"
                             "[[vce_sat]]\nic = 4\nib = 1\nmax = 1.0\n"
                             "[[vbe_sat]]\nic = 1\nib = 0.2\nmax = 1.2\n"
                             "[[vbe_sat]]\nic = 2\nib = 0.5\nmax = 1.6\n[ratings]\nic_max = 4\n");
    const FitResult fit = FitFromTemplate(d);
    EXPECT_TRUE(fit.met);
    ASSERT_TRUE(fit.points[2].model);
    EXPECT_LT(*fit.points[2].model, 0.9 * 1.2);
}

TEST(PhysicalFit, TheEarlyVoltageAndTheOutputConductanceTakePart)
{
    for (const char* point : {"[[early_voltage]]\nic = 10e-3\nvce = 10\ntyp = 150\n",
                              "[[hoe]]\nic = 10e-3\nvce = 10\ntyp = 50e-6\n"}) {
        const Datasheet d = Read(std::string("type = \"NPN\"\n[[hfe]]\nic = 10e-3\nvce = 10\ntyp = 200\n") + point +
                                 "[ratings]\nic_max = 0.5\n");
        const FitResult fit = FitFromTemplate(d);
        EXPECT_TRUE(fit.met) << point;
        ASSERT_TRUE(fit.points[1].model);
        EXPECT_NEAR(*fit.points[1].model, *d.points[1].limits.typ, 0.05 * *d.points[1].limits.typ) << point;
        // The output curve at the fitted record bears it out: the slope of Ic
        // over Vce at the point's base current, from the points 2 V apart.
        const auto device = Device::FromRecord(fit.record.data(), 25.0);
        ASSERT_TRUE(device);
        const auto at = AtIcVce(*device, 10e-3, 10.0);
        ASSERT_TRUE(at);
        const auto low = AtIbVce(*device, at->currents.Ib(), 9.0);
        const auto high = AtIbVce(*device, at->currents.Ib(), 11.0);
        ASSERT_TRUE(low && high);
        const double slope = (high->currents.Ic() - low->currents.Ic()) / 2.0;
        const double expected = d.points[1].kind == PointKind::Hoe ? 50e-6 : 10e-3 / (150.0 + 10.0);
        EXPECT_NEAR(slope, expected, 0.1 * expected) << point;
    }
}

TEST(PhysicalFit, TheSamplesLieWithinTheRangesOfSiliconAndKeepTheirRelations)
{
    for (int record = 1; record <= fittest::SampleCount; ++record) {
        const StoredFields r = fittest::SampleRecord(record);
        const std::string name = fittest::SampleName(record);
        // Avalanche exponents of silicon, Early voltages above the avalanche
        // voltage, the area of the part's current rating.
        EXPECT_GE(r[Field::NBV], 3.0) << name;
        EXPECT_LE(r[Field::NBV], 6.0) << name;
        EXPECT_GE(r[Field::UA], EarlyVoltagePerAvalanche * r[Field::VCB]) << name;
        EXPECT_LE(r[Field::VCB], LargestAvalancheVoltage_V(r[Field::NC], r[Field::Eg])) << name;
        const double density = r[Field::IcMax] / r[Field::S];
        EXPECT_GE(density, SmallestRatedDensity_A_per_m2) << name;
        EXPECT_LE(density, LargestRatedDensity_A_per_m2) << name;
    }
}

TEST(PhysicalFit, TheReportWarnsOfEachQuantityOnABound)
{
    const std::vector<FitField> fields{{Field::NBV, 3.0, 6.0, {}, {}}, {Field::UB, 3.0, 100.0, {}, {}}};
    StoredFields r = fittest::SampleRecord(1);
    r[Field::NBV] = 4.5;
    r[Field::UB] = 30.0;
    r[Field::UA] = 2 * r[Field::VCB];
    EXPECT_TRUE(BoundsReached(fields, r).empty()) << BoundsReached(fields, r).size();
    FitResult fit;
    fit.met = true;
    r[Field::NBV] = 6.0;
    r[Field::UB] = 3.0;
    r[Field::UA] = r[Field::VCB];  // below the avalanche voltage: the relation is broken
    fit.bounds = BoundsReached(fields, r);
    std::vector<std::string> lines;
    ReportSummary(fit, [&](const std::string& line) { lines.push_back(line); });
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Warning: field 22 NBV (exponent of the breakdown multiplication) ends on its upper bound 6 "
                        "(silicon: 3 to 6).");
    EXPECT_EQ(lines[2], "Warning: field 27 UB (Early voltage dividing the base-emitter voltage) ends on its lower "
                        "bound 3 (silicon: 3 to 100 V).");
    EXPECT_NE(lines[3].find("field 26 UA"), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find("at least 1.05 x VCB"), std::string::npos) << lines[3];
}

}  // namespace
