// qimhost plot and curves --out on the sample database, the figure read back
// from its SVG: the curves where the CSV of the same sweep puts them, the
// title, the safe operating area at the part's ratings, the temperature
// legend, the spread band and its seed, and the refusals of bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "model/Derivation.h"
#include "tests/support/FileText.h"
#include "tests/support/LocaleText.h"
#include "tests/figure/SvgReader.h"
#include "tests/host/RunQimhost.h"
#include "tests/support/CurvesCsv.h"
#include "tests/support/HostHarness.h"

namespace {

namespace fs = std::filesystem;
using figuretest::kFirstColour;
using figuretest::Pt;
using figuretest::Rect;
using figuretest::SvgFigure;
using figuretest::SvgShape;
using hosttest::Outcome;
using hosttest::RunQimhost;

// The scales given to every run below: 0 to 40 V, 0 to 500 mA, Ib 0 to 2 mA in steps of 0.2 mA.
const std::vector<std::string> kScales = {"--vce-max", "40", "--ic-max", "0.5", "--ib-max", "2e-3",
                                          "--ib-step", "2e-4"};

// Drives qimhost through its command line on a temporary database and judges it by exit code,
// printed text and the files it leaves. Plot puts the shared scales before a test's own options
// and hands over to Qimhost, which adds the database folder. An SVG result is then read back into
// shapes and texts; OutputFrame finds the quadrant to look in, and Map or a test's own mapping
// turns volts and amperes into positions there. Map holds only for figures drawn with kScales.
class PlotCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The figure folder lies inside the database folder, so the single remove_all in TearDown
        // clears both.
        folder_ = qimtest::TemporaryDatabaseFolder();
        out_ = fs::path(folder_) / "figures";
        fs::create_directories(out_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    Outcome Qimhost(std::vector<std::string> args)
    {
        // The database option goes ahead of the subcommand. The arguments are taken by value, so
        // the caller's list stays unchanged.
        args.insert(args.begin(), {"--db", folder_});
        return RunQimhost(args);
    }

    // plot 1 with the scales above and `more`, into `name`.
    Outcome Plot(const std::string& name, std::vector<std::string> more = {})
    {
        std::vector<std::string> args{"plot", "1", "--out", (out_ / name).string()};
        args.insert(args.end(), kScales.begin(), kScales.end());
        args.insert(args.end(), more.begin(), more.end());
        return Qimhost(args);
    }

    // The output quadrant's frame: the upper right of the four.
    static Rect OutputFrame(const SvgFigure& svg)
    {
        const std::vector<Rect> frames = figuretest::Frames(svg);
        return frames.size() == 4 ? frames[1] : Rect{};
    }

    static Pt Map(const Rect& r, double vce, double ic)
    {
        // ic is in amperes here, not mA. SVG y grows downwards, so the current is subtracted from
        // the bottom edge: 20 V and 0.25 A land in the centre of the frame.
        return {r.left + vce / 40.0 * (r.right - r.left), r.bottom - ic / 0.5 * (r.bottom - r.top)};
    }

    // Sum of the areas of the band outlines inside `r`.
    static double BandArea(const SvgFigure& svg, const Rect& r)
    {
        double area = 0;
        // Bands share the curve colour with solid fills such as the exit markers; an opacity below
        // one half tells them apart.
        for (const SvgShape& s : svg.Filled(kFirstColour))
            if (s.fillOpacity < 0.5)
                for (const auto& o : s.outlines)
                    if (!o.empty() && o.front().x >= r.left - 1 && o.front().x <= r.right + 1)
                        area += figuretest::PolygonArea(o);
        return area;
    }

    // Passed as --db on each run; out_ is a folder below it.
    std::string folder_;
    fs::path out_;
};

TEST_F(PlotCommand, TheCurvesRunWhereTheCsvOfTheSameSweepPutsThem)
{
    const Outcome plot = Plot("f.svg");
    ASSERT_EQ(plot.status, 0) << plot.err;
    const std::string csv = (out_ / "c.csv").string();
    std::vector<std::string> curves{"curves", "1", "--csv", csv};
    curves.insert(curves.end(), kScales.begin(), kScales.end());
    ASSERT_EQ(Qimhost(curves).status, 0);

    const SvgFigure svg = figuretest::ReadSvg((out_ / "f.svg").string());
    const Rect frame = OutputFrame(svg);
    std::vector<SvgShape> lines;
    for (const SvgShape& s : svg.Stroked(kFirstColour))
        if (s.strokeWidth > 1.0 && s.outlines.at(0).at(0).x >= frame.left - 1 && s.outlines[0][0].y >= frame.top - 1 &&
            s.outlines[0][0].y <= frame.bottom + 1 && s.outlines[0][0].x <= frame.right + 1)
            lines.push_back(s);
    int checked = 0;
    double lastIb = -1;
    bool leftScale = false;
    for (const qimtest::CurvesRow& p : qimtest::ReadCurvesCsv(hosttest::ReadFile(csv))) {
        if (p.ib != lastIb)
            leftScale = false, lastIb = p.ib;
        leftScale = leftScale || p.ic > 0.5;
        if (leftScale)
            continue;  // past the marker at the top edge
        // The figure draws the output curves from Ic = 0 up: the little current the
        // base drives out of the collector near Vce = 0 runs along the axis.
        const double distance = figuretest::DistanceToStrokes(lines, Map(frame, p.vce, std::max(p.ic, 0.0)));
        ASSERT_LE(distance, 1.0) << "Ib " << p.ib << " A at " << p.vce << " V, " << p.ic << " A";
        ++checked;
    }
    EXPECT_GT(checked, 3000);

    // Axis names with their units, the title, one label per base current.
    for (const char* text : {"Ic (mA)", "Vce (V)", "Ib (mA)", "Vbe (V)"})
        EXPECT_EQ(svg.TextsEqual(text).size(), 1u) << text;
    // qimhost writes its numbers with the separator of the locale it is started in.
    const std::string title = "Transistor 2N2222A NPN — Temperature 25 °C — Increment Ib 0.2 mA";
    EXPECT_EQ(svg.TextsStarting(qimtest::WithSeparator(title, qimtest::EnvironmentSeparator())).size(), 1u);
    // (Ten steps of 0.2 mA add up to a hair above 2 mA: the sweep stops at 1.8 mA.)
    for (const char* label : {"Ib = 0 mA", "Ib = 0.2 mA", "Ib = 1 mA", "Ib = 1.8 mA"})
        EXPECT_EQ(svg.TextsEqual(qimtest::WithSeparator(label, qimtest::EnvironmentSeparator())).size(), 1u) << label;
    EXPECT_EQ(svg.TextsStarting("Ib = ").size(), 10u);
}

TEST_F(PlotCommand, TheSafeAreaStandsAtThePartsRatings)
{
    // 2N2222A: 0.6 A, 40 V, 0.5 W; a scale above them shows all three lines.
    const Outcome plot = Qimhost({"plot", "1", "--out", (out_ / "soa.svg").string(), "--vce-max", "45", "--ic-max",
                                  "0.8"});
    ASSERT_EQ(plot.status, 0) << plot.err;
    const SvgFigure svg = figuretest::ReadSvg((out_ / "soa.svg").string());
    const Rect r = OutputFrame(svg);
    // Map assumes 40 V and 0.5 A, so this scale needs its own mapping: 40 V falls at 8/9 of the
    // width and 0.6 A at 3/4 of the height.
    auto x = [&](double v) { return r.left + v / 45.0 * (r.right - r.left); };
    auto y = [&](double i) { return r.bottom - i / 0.8 * (r.bottom - r.top); };
    for (const char* text : {"P max 500 mW", "Ic max 600 mA", "Vce max 40 V"})
        EXPECT_EQ(svg.TextsEqual(text).size(), 1u) << text;
    // One bit for each kind of line: 1 for the current limit, 2 for the voltage limit, 4 for the
    // power curve. All three together give 7.
    int found = 0;
    for (const SvgShape& s : svg.Stroked("#a00000")) {
        const auto& o = s.outlines.at(0);
        if (o.size() == 2 && std::fabs(o[0].y - o[1].y) < 1e-6) {
            EXPECT_NEAR(o[0].y, y(0.6), 0.5);
            found |= 1;
        } else if (o.size() == 2) {
            EXPECT_NEAR(o[0].x, x(40), 0.5);
            found |= 2;
        } else {
            for (const Pt& p : o) {
                // The voltage is recovered from the point's x, and the 0.5 W limit then gives the
                // current expected there: 0.05 A at 10 V.
                const double v = (p.x - r.left) / (r.right - r.left) * 45.0;
                EXPECT_NEAR(p.y, y(0.5 / v), 1.0) << v << " V";
            }
            found |= 4;
        }
    }
    EXPECT_EQ(found, 7);
}

// A part without a Vce rating (field 33 is 0): the voltage limit is the
// breakdown knee BVcbo / (BetaF + 1)^(1/n), worked out here from the record's
// fields, and its label says so.
TEST_F(PlotCommand, WithoutAVceRatingTheLimitIsTheBreakdownKnee)
{
    const std::string file = (fs::path(folder_) / "DBTrans.xml").string();
    std::string xml = hosttest::ReadFile(file);
    const size_t first = xml.find("      33: 40\n");  // the 2N2222A's, record 1
    ASSERT_NE(first, std::string::npos);
    xml.replace(first, std::string("      33: 40").size(), "      33: 0");
    qimtest::WriteFile(file, xml);
    std::vector<double> fields(43);
    const size_t numbers = xml.find("<numbers>");
    for (int k = 0; k < 43; ++k) {
        const std::string key = "      " + std::to_string(k) + ": ";
        const size_t at = xml.find(key, numbers) + key.size();
        std::from_chars(xml.data() + at, xml.data() + xml.find('\n', at), fields[k]);
    }
    const auto derived = qimtra::DeriveFromRecord(fields.data());
    ASSERT_TRUE(derived);
    const double knee = fields[21] / std::pow(derived->BetaF + 1, 1 / fields[22]);
    ASSERT_GT(knee, 30.0);  // 101.7 V and n = 6: about 41 V, inside the scale
    ASSERT_LT(knee, 45.0);

    const Outcome plot = Qimhost({"plot", "1", "--out", (out_ / "knee.svg").string(), "--vce-max", "45", "--ic-max",
                                  "0.8"});
    ASSERT_EQ(plot.status, 0) << plot.err;
    const SvgFigure svg = figuretest::ReadSvg((out_ / "knee.svg").string());
    char label[40];
    std::snprintf(label, sizeof label, "BVceo %.3g V", knee);
    EXPECT_EQ(svg.TextsEqual(qimtest::WithSeparator(label, qimtest::EnvironmentSeparator())).size(), 1u) << label;
    EXPECT_TRUE(svg.TextsStarting("Vce max").empty());
    const Rect r = OutputFrame(svg);
    int vertical = 0;
    for (const SvgShape& s : svg.Stroked("#a00000")) {
        const auto& o = s.outlines.at(0);
        if (o.size() == 2 && std::fabs(o[0].x - o[1].x) < 1e-6) {
            EXPECT_NEAR(o[0].x, r.left + knee / 45.0 * (r.right - r.left), 0.5);
            ++vertical;
        }
    }
    EXPECT_EQ(vertical, 1);
}

TEST_F(PlotCommand, SeveralTemperaturesHaveALegendEntryEach)
{
    const Outcome plot = Plot("t.svg", {"--temp", "-20,25,85"});
    ASSERT_EQ(plot.status, 0) << plot.err;
    const SvgFigure svg = figuretest::ReadSvg((out_ / "t.svg").string());
    // The whole text must match, so the title, which lists the same temperatures, is not counted
    // as a legend entry.
    for (const char* entry : {"-20 °C", "25 °C", "85 °C"})
        EXPECT_EQ(svg.TextsEqual(entry).size(), 1u) << entry;
    EXPECT_EQ(svg.TextsStarting("Transistor 2N2222A NPN — Temperature -20, 25, 85 °C").size(), 1u);
}

TEST_F(PlotCommand, TheSpreadIsTheSameForTheSameSeedAndWidensWithTheTolerance)
{
    const std::vector<std::string> narrow = {"--spread", "12", "--tol-bf", "5", "--seed", "3"};
    ASSERT_EQ(Plot("a.svg", narrow).status, 0);
    std::vector<std::string> oneThread = narrow;
    oneThread.insert(oneThread.end(), {"--jobs", "1"});
    const Outcome b = Plot("b.svg", oneThread);
    ASSERT_EQ(b.status, 0) << b.err;
    // Twelve spread sweeps and the nominal one make 13.
    EXPECT_TRUE(hosttest::Contains(b.out, "13 sweeps (13 completed)")) << b.out;
    ASSERT_EQ(Plot("c.svg", {"--spread", "12", "--tol-bf", "5", "--seed", "4"}).status, 0);
    ASSERT_EQ(Plot("w.svg", {"--spread", "12", "--tol-bf", "25", "--seed", "3"}).status, 0);

    // Compared byte for byte, so the drawn parts must not depend on the thread count, and nothing
    // in the SVG may vary with the run or the file name.
    const std::string a = hosttest::ReadFile((out_ / "a.svg").string());
    EXPECT_EQ(a, hosttest::ReadFile((out_ / "b.svg").string()));  // whatever the threads
    EXPECT_NE(a, hosttest::ReadFile((out_ / "c.svg").string()));  // another seed, other parts

    const SvgFigure narrowSvg = figuretest::ReadSvg((out_ / "a.svg").string());
    const SvgFigure wideSvg = figuretest::ReadSvg((out_ / "w.svg").string());
    EXPECT_FALSE(narrowSvg.TextsStarting("spread of 12 sweeps: Bf ±5 %, seed 3").empty());
    // One frame serves both figures, as they are drawn with the same scales and size.
    const Rect r = OutputFrame(narrowSvg);
    const double narrowArea = BandArea(narrowSvg, r), wideArea = BandArea(wideSvg, r);
    EXPECT_GT(narrowArea, 0.0);
    // The tolerance grows fivefold, from 5 to 25 percent; asking only for more than double leaves
    // room for a band area that does not grow in proportion.
    EXPECT_GT(wideArea, 2.0 * narrowArea);
}

TEST_F(PlotCommand, BadInputIsRefusedWithCodeTwoAndNoFile)
{
    // A file that is there already stays as it was.
    const fs::path kept = out_ / "kept.png";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // qimhost starts.
    std::ofstream(kept) << "before";
    struct Case {
        // Must not be empty: args[0] names the case in the failure messages.
        std::vector<std::string> args;
        std::string message;
    };
    // The extension is a valid one and the folder is never created, so only the missing folder can
    // cause the refusal.
    const std::string missing = (out_ / "none" / "f.png").string();
    // Each case breaks one rule. The 150 percent tolerance comes with --spread, so that it is
    // refused for its range and not for lacking that option.
    for (const Case& c : {Case{{"--size", "100x100"}, "outside 640x480"},
                          Case{{"--size", "20000x500"}, "outside 640x480"},
                          Case{{"--size", "wide"}, "WIDTHxHEIGHT"},
                          Case{{"--spread", "0"}, "--spread"},
                          Case{{"--spread", "1001"}, "--spread"},
                          Case{{"--tol-bf", "150", "--spread", "5"}, "--tol-bf"},
                          Case{{"--tol-c", "5"}, "needs --spread"},
                          Case{{"--vce-typ", "41"}, "inside the sweep"}}) {
        // The target already exists, so a refusal that came after opening it for writing would
        // show as lost content.
        std::vector<std::string> args{"plot", "1", "--out", kept.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = Qimhost(args);
        EXPECT_EQ(run.status, 2) << c.args[0] << ": " << run.err;
        EXPECT_TRUE(hosttest::Contains(run.err, c.message)) << run.err;
        EXPECT_EQ(hosttest::ReadFile(kept.string()), "before") << c.args[0];
    }
    for (const std::string& file : {(out_ / "f.jpg").string(), (out_ / "f").string(), missing}) {
        const Outcome run = Qimhost({"plot", "1", "--out", file});
        EXPECT_EQ(run.status, 2) << file << ": " << run.err;
        EXPECT_FALSE(fs::exists(file));
    }
    // curves --out refuses the same before any sweep or CSV.
    const std::string csv = (out_ / "refused.csv").string();
    // The CSV path itself is usable; its absence afterwards shows that the figure's name was
    // checked before the table was written.
    const Outcome curves = Qimhost({"curves", "1", "--csv", csv, "--out", (out_ / "f.gif").string()});
    EXPECT_EQ(curves.status, 2);
    EXPECT_FALSE(fs::exists(csv));
    // Nothing but the file that was there.
    size_t entries = 0;
    // Counts leftovers under other names too, such as a partly written or temporary file.
    for (const auto& entry : fs::directory_iterator(out_))
        entries += entry.path() != kept ? 1 : 0;
    EXPECT_EQ(entries, 0u);
}

TEST_F(PlotCommand, CurvesDrawsTheSameFigureBesideItsTable)
{
    std::vector<std::string> args{"curves", "1", "--out", (out_ / "c.pdf").string(), "--size", "800x600"};
    args.insert(args.end(), kScales.begin(), kScales.end());
    const Outcome run = Qimhost(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(hosttest::Contains(run.out, "figure: ")) << run.out;
    EXPECT_TRUE(hosttest::Contains(run.out, "At Vce = 1 V")) << run.out;
    const std::string pdf = hosttest::ReadFile((out_ / "c.pdf").string());
    // rfind from position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    // The size asked for in pixels becomes the page size in PDF units, one to one.
    EXPECT_NE(pdf.find("/MediaBox [0 0 800.000000 600.000000]"), std::string::npos);
}

}  // namespace
