// The figure read back from its SVG: axis numbers and units where the values
// are, one label per base current at its curve's end, the title, the safe
// operating area's lines at the part's ratings, the curves where the data
// puts them, the temperature legend and the spread bands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <set>
#include <tuple>

#include "platform/Text.h"
#include "figure/FigureFile.h"
#include "figure/FigureGeometry.h"
#include "figure/FigureScale.h"
#include "tests/support/LocaleText.h"
#include "tests/figure/FigureFixture.h"
#include "tests/figure/SvgReader.h"

namespace {

using namespace qimtra;
using figuretest::kFirstColour;
using figuretest::Pt;
using figuretest::PolygonArea;
using figuretest::Rect;
using figuretest::SvgFigure;
using figuretest::SvgShape;
using figuretest::SvgText;

constexpr int kWidth = 1280, kHeight = 960;
const std::string kGridColour = "#d8d8d8";
const std::string kLimitColour = "#a00000";

// A quadrant's pixel mapping, read off its frame: x and y in display units.
struct Axes {
    Rect frame;
    double xTop = 1, yTop = 1;
    bool reverseX = false, reverseY = false;
    Pt Map(double x, double y) const
    {
        double u = x / xTop, v = y / yTop;
        if (reverseX)
            u = 1 - u;
        if (!reverseY)
            v = 1 - v;
        return {frame.left + u * frame.Width(), frame.top + v * frame.Height()};
    }
};

// Width of a text of digits, points and blanks in DejaVu Sans.
double DigitsWidth(const SvgText& t)
{
    double em = 0;
    for (char c : t.text)
        em += c == '.' ? 0.318 : c == ' ' ? 0.318 : 0.636;
    return em * t.size;
}

bool IsNumber(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos;
}

bool InsidePolygon(const std::vector<Pt>& outline, Pt p)
{
    bool inside = false;
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const Pt& a = outline[i];
        const Pt& b = outline[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

class FigureSvg : public ::testing::Test {
protected:
    void SetUp() override { figuretest::EnsureApplication(); }

    SvgFigure Draw(const FigureContent& content)
    {
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("figure-" + std::to_string(getpid()) + "-" + std::to_string(++count_) + ".svg"))
                                     .string();
        std::string why;
        EXPECT_TRUE(WriteFigure(content, platform::FromUtf8(path), kWidth, kHeight, &why)) << why;
        SvgFigure figure = figuretest::ReadSvg(path);
        std::filesystem::remove(path);
        const std::vector<Rect> frames = figuretest::Frames(figure);
        if (frames.size() == 4) {
            transfer_ = frames[0];
            output_ = frames[1];
            input_ = frames[2];
            feedback_ = frames[3];
        }
        return figure;
    }

    // The output quadrant of the fixture's scales (mA against V).
    Axes Output() const { return {output_, 40.0, 600.0}; }

    Rect transfer_, output_, input_, feedback_;
    int count_ = 0;
};

TEST_F(FigureSvg, AxisNumbersStandAtTheirValuesWithTheirUnits)
{
    const SvgFigure svg = Draw(figuretest::ModelFigure());
    for (const char* title : {"Ic (mA)", "Vce (V)", "Ib (mA)", "Vbe (V)"})
        EXPECT_EQ(svg.TextsEqual(title).size(), 1u) << title;

    const Axes out = Output();
    std::vector<double> ic, vce, ib;
    for (const SvgText& t : svg.texts) {
        if (!IsNumber(t.text))
            continue;
        double v = 0;
        ASSERT_NE(qimtest::ReadCNumber(t.text, &v), 0u) << t.text;
        const double centreX = t.x + DigitsWidth(t) / 2;
        if (t.x < output_.left && t.x > transfer_.right && t.CentreY() < output_.bottom + 4) {
            // Left of the output quadrant: the Ic numbers, beside their values.
            EXPECT_NEAR(t.CentreY(), out.Map(0, v).y, 1.5) << t.text;
            ic.push_back(v);
        } else if (t.baseline > output_.bottom && t.baseline < feedback_.top && centreX > output_.left - 8) {
            EXPECT_NEAR(centreX, out.Map(v, 0).x, 1.5) << t.text;
            vce.push_back(v);
        } else if (t.baseline > transfer_.bottom && t.baseline < input_.top && centreX < transfer_.right + 8) {
            // The Ib axis grows to the left, as on the bench.
            EXPECT_NEAR(centreX, transfer_.right - v / 4.0 * transfer_.Width(), 1.5) << t.text;
            ib.push_back(v);
        }
    }
    std::sort(ic.begin(), ic.end());
    std::sort(vce.begin(), vce.end());
    std::sort(ib.begin(), ib.end());
    EXPECT_EQ(ic, (std::vector<double>{0, 100, 200, 300, 400, 500, 600}));
    EXPECT_EQ(vce, (std::vector<double>{0, 5, 10, 15, 20, 25, 30, 35, 40}));
    EXPECT_EQ(ib, (std::vector<double>{0, 1, 2, 3, 4}));

    // A grid line through the output quadrant at every Vce number.
    const std::vector<SvgShape> grid = svg.Stroked(kGridColour);
    for (double v : vce) {
        const double x = out.Map(v, 0).x;
        const bool found = std::any_of(grid.begin(), grid.end(), [&](const SvgShape& s) {
            return std::any_of(s.outlines.begin(), s.outlines.end(), [&](const std::vector<Pt>& o) {
                return o.size() == 2 && std::fabs(o[0].x - x) < 0.5 && std::fabs(o[1].x - x) < 0.5 &&
                       std::fabs(std::fabs(o[1].y - o[0].y) - output_.Height()) < 1.0;
            });
        });
        EXPECT_TRUE(found) << "no grid line at " << v << " V";
    }
}

TEST_F(FigureSvg, EachBaseCurrentIsLabelledAtTheEndOfItsCurve)
{
    const FigureContent content = figuretest::ModelFigure();
    const SvgFigure svg = Draw(content);
    const Axes out = Output();
    const double f = 14.0;  // the base font at 1280 x 960
    const std::vector<SvgShape> leaders = svg.Stroked(kFirstColour, 0.8);
    int exited = 0;
    std::vector<double> columnOrder;  // label heights of the curves ending at the right edge, by Ib
    for (const SweepCurve& curve : content.series[0].nominal.curves) {
        const std::string text = "Ib = " + platform::ToUtf8(ShortText(curve.ibSet * 1e3, u'.')) + " mA";
        const std::vector<SvgText> found = svg.TextsEqual(text);
        ASSERT_EQ(found.size(), 1u) << text;
        const SvgText& label = found[0];
        std::vector<XY> points;
        for (const CurvePoint& p : curve.points)
            points.push_back({p.vce, p.ic * 1e3});
        const ClippedCurve clipped = ClipToScale(points, 600.0);
        // The label's box, estimated from its length.
        const Rect box{label.x, label.CentreY() - label.size, label.x + label.text.size() * 0.6 * label.size,
                       label.CentreY() + label.size};
        if (!clipped.exit) {
            // In the column right of the quadrant, joined to the curve's last point.
            const Pt end = out.Map(clipped.points.back().x, clipped.points.back().y);
            EXPECT_GT(label.x, output_.right) << text;
            EXPECT_LT(label.x, output_.right + 2 * f) << text;
            const bool joined = std::any_of(leaders.begin(), leaders.end(), [&](const SvgShape& s) {
                const auto& o = s.outlines[0];
                return std::hypot(o[0].x - end.x, o[0].y - end.y) < 1.0 && box.Contains(o[1], label.size / 2);
            });
            EXPECT_TRUE(joined) << text << ": no leader from the curve's end";
            columnOrder.push_back(label.CentreY());
            continue;
        }
        // Above the top edge, or in the column at the right if it leaves near
        // that, joined by a leader to the marker where the curve leaves.
        ++exited;
        const Pt exit = out.Map(clipped.exit->x, clipped.exit->y);
        EXPECT_TRUE(label.baseline < output_.top || label.x > output_.right) << text;
        const std::vector<SvgShape> markers = svg.Filled(kFirstColour);
        const bool marked = std::any_of(markers.begin(), markers.end(), [&](const SvgShape& s) {
            const auto& o = s.outlines[0];
            return o.size() >= 3 && std::fabs(o[0].y - exit.y) < 0.5 && std::fabs((o[0].x + o[1].x) / 2 - exit.x) < 1.0 &&
                   o[2].y < exit.y;
        });
        EXPECT_TRUE(marked) << text << ": no marker at " << exit.x;
        const bool joined = std::any_of(leaders.begin(), leaders.end(), [&](const SvgShape& s) {
            const auto& o = s.outlines[0];
            return std::fabs(o[0].x - exit.x) < 1.0 && o[0].y < exit.y && o[0].y > exit.y - f &&
                   box.Contains(o[1], label.size / 2);
        });
        EXPECT_TRUE(joined) << text << ": no leader from the marker";
    }
    EXPECT_GT(exited, 2);  // the fixture's strongest curves leave the scale
    // The larger the base current, the higher its label stands.
    EXPECT_TRUE(std::is_sorted(columnOrder.rbegin(), columnOrder.rend()));
    EXPECT_GT(columnOrder.size(), 10u);
}

TEST_F(FigureSvg, TheTitleNamesPartTypeTemperatureAndStep)
{
    FigureContent content = figuretest::ModelFigure();
    content.pnp = true;
    content.texts.transistor = u"Транзистор";
    content.texts.temperature = u"Температура";
    const SvgFigure svg = Draw(content);
    const std::vector<SvgText> title = svg.TextsStarting("Транзистор MODEL1 PNP");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_NE(title[0].text.find("Температура 25 °C"), std::string::npos) << title[0].text;
    EXPECT_NE(title[0].text.find("Increment Ib 0.2 mA"), std::string::npos) << title[0].text;
    EXPECT_LT(title[0].baseline, output_.top);
    // A PNP's axes name the negative quantities they show the magnitudes of.
    EXPECT_EQ(svg.TextsEqual("−Ic (mA)").size(), 1u);
    EXPECT_EQ(svg.TextsEqual("−Vce (V)").size(), 1u);
}

TEST_F(FigureSvg, TheSafeAreaLinesStandAtTheRatings)
{
    FigureContent content = figuretest::ModelFigure();
    content.settings.IcMaxi = 0.8;  // the current limit inside the chart
    content.settings.VceMaxi = 45.0;
    content.safeArea = {0.5, 0.6, 40.0, false};
    const SvgFigure svg = Draw(content);
    const Axes out{output_, 45.0, 800.0};
    const std::vector<SvgShape> lines = svg.Stroked(kLimitColour);
    ASSERT_EQ(lines.size(), 3u);
    int horizontal = 0, vertical = 0, hyperbola = 0;
    for (const SvgShape& s : lines) {
        EXPECT_TRUE(s.dashed);
        const auto& o = s.outlines.at(0);
        if (o.size() == 2 && std::fabs(o[0].y - o[1].y) < 1e-6) {
            ++horizontal;
            EXPECT_NEAR(o[0].y, out.Map(0, 600).y, 0.5);
        } else if (o.size() == 2) {
            ++vertical;
            EXPECT_NEAR(o[0].x, out.Map(40, 0).x, 0.5);
        } else {
            ++hyperbola;
            for (const Pt& p : o) {
                const double v = (p.x - output_.left) / output_.Width() * 45.0;
                EXPECT_NEAR(p.y, out.Map(v, 0.5 / v * 1e3).y, 1.0) << "at " << v << " V";
            }
        }
    }
    EXPECT_EQ(horizontal, 1);
    EXPECT_EQ(vertical, 1);
    EXPECT_EQ(hyperbola, 1);
    for (const char* text : {"P max 500 mW", "Ic max 600 mA", "Vce max 40 V"})
        EXPECT_EQ(svg.TextsEqual(text).size(), 1u) << text;

    // The shade covers what lies outside the limits and nothing inside them.
    std::vector<std::vector<Pt>> shade;
    for (const SvgShape& s : svg.Filled("#d00000"))
        shade.insert(shade.end(), s.outlines.begin(), s.outlines.end());
    ASSERT_EQ(shade.size(), 1u);
    for (const auto& [v, i, outside] : {std::tuple{30.0, 500.0, true}, std::tuple{0.4, 700.0, true},
                                        std::tuple{42.0, 5.0, true}, std::tuple{5.0, 50.0, false},
                                        std::tuple{0.5, 550.0, false}, std::tuple{39.0, 10.0, false}})
        EXPECT_EQ(InsidePolygon(shade[0], out.Map(v, i)), outside) << v << " V, " << i << " mA";
}

TEST_F(FigureSvg, CurvesRunThroughTheirPoints)
{
    const FigureContent content = figuretest::ModelFigure();
    const SvgFigure svg = Draw(content);
    const Axes out = Output();
    std::vector<SvgShape> curves;
    for (const SvgShape& s : svg.Stroked(kFirstColour))
        if (s.strokeWidth > 1.0 && output_.Contains(s.outlines.at(0).at(0), 1.0))
            curves.push_back(s);
    ASSERT_FALSE(curves.empty());
    int checked = 0;
    for (const SweepCurve& curve : content.series[0].nominal.curves)
        for (const CurvePoint& p : curve.points) {
            if (p.ic > 0.6)
                break;
            const Pt at = out.Map(p.vce, p.ic * 1e3);
            ASSERT_LE(figuretest::DistanceToStrokes(curves, at), 1.0) << "Ib " << curve.ibSet << " at " << p.vce << " V";
            ++checked;
        }
    EXPECT_GT(checked, 5000);
    // Half-way between two curves there is none: the check can tell.
    EXPECT_GT(figuretest::DistanceToStrokes(curves, out.Map(20.0, 0.5 * 0.2e-3 * 150 * (1 + 20 / 80.0) * 1e3)), 5.0);
}

TEST_F(FigureSvg, ATemperatureOverlayHasOneLegendEntryAndColourPerTemperature)
{
    FigureContent content = figuretest::ModelFigure();
    content.series.clear();
    const double temperatures[] = {-20.0, 25.0, 85.0};
    for (double t : temperatures) {
        TemperatureSeries s;
        s.Tempe = t;
        s.nominal = figuretest::ModelSweep({}, content.settings, 1.0 + (t - 25.0) / 200.0);
        content.series.push_back(std::move(s));
    }
    const SvgFigure svg = Draw(content);
    std::set<std::string> colours;
    for (double t : temperatures) {
        const std::string text = platform::ToUtf8(ShortText(t, u'.')) + " °C";
        const std::vector<SvgText> entry = svg.TextsEqual(text);
        ASSERT_EQ(entry.size(), 1u) << text;
        EXPECT_LT(entry[0].baseline, output_.top) << text;
        colours.insert(entry[0].fill);
    }
    EXPECT_EQ(colours.size(), 1u);  // the entries' texts are black; their swatches carry the colours
    int curveColours = 0;
    for (const std::string colour : {"#1f4ea8", "#c62828", "#2e8b2e"}) {
        std::vector<SvgShape> inOutput;
        for (const SvgShape& s : svg.Stroked(colour))
            if (s.strokeWidth > 1.0 && output_.Contains(s.outlines.at(0).at(0), 1.0))
                inOutput.push_back(s);
        // The curves of one temperature: one path per base current, thousands of points, in its colour.
        if (inOutput.size() == content.series[0].nominal.curves.size() && figuretest::Vertices(inOutput).size() > 3000)
            ++curveColours;
    }
    EXPECT_EQ(curveColours, 3);
    EXPECT_NE(svg.TextsStarting("Transistor MODEL1 NPN — Temperature -20, 25, 85 °C").size(), 0u);
}

// The fixture's part with the spread of `runs` sweeps whose gains vary by up to
// `tolerance` percent.
FigureContent Spread(int tolerance, int runs, uint32_t seed)
{
    FigureContent content = figuretest::ModelFigure();
    content.tolerances.bf = tolerance;
    content.seed = seed;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int k = 0; k < runs; ++k)
        content.series[0].spread.push_back(
            figuretest::ModelSweep({}, content.settings, 1.0 + (uniform(random) - 0.5) * tolerance / 50.0));
    return content;
}

TEST_F(FigureSvg, ASpreadBandHoldsTheNominalCurvesAndWidensWithTheTolerance)
{
    auto bands = [](const SvgFigure& svg, const Rect& frame) {
        std::vector<std::vector<Pt>> out;
        for (const SvgShape& s : svg.Filled(kFirstColour))
            if (s.fillOpacity < 0.5)
                for (const auto& o : s.outlines)
                    if (o.size() > 10 && frame.Contains(o.front(), 1.0))
                        out.push_back(o);
        return out;
    };
    const FigureContent narrow = Spread(5, 20, 1);
    const SvgFigure narrowSvg = Draw(narrow);
    const std::vector<std::vector<Pt>> narrowBands = bands(narrowSvg, output_);
    ASSERT_EQ(narrowBands.size(), narrow.series[0].nominal.curves.size());
    EXPECT_FALSE(narrowSvg.TextsStarting("spread of 20 sweeps: Bf ±5 %, seed 1").empty());

    // Every nominal point on the scale lies in (or on the edge of) its curve's band.
    const Axes out = Output();
    for (size_t k = 0; k < narrow.series[0].nominal.curves.size(); ++k) {
        const SweepCurve& curve = narrow.series[0].nominal.curves[k];
        std::vector<SvgShape> edge(1);
        edge[0].outlines = {narrowBands[k]};
        for (size_t m = 0; m < curve.points.size(); m += 7) {
            const CurvePoint& p = curve.points[m];
            if (p.ic > 0.6)
                break;
            const Pt at = out.Map(p.vce, p.ic * 1e3);
            EXPECT_TRUE(InsidePolygon(narrowBands[k], at) || figuretest::DistanceToStrokes(edge, at) < 0.5)
                << "curve " << k << " at " << p.vce << " V";
        }
    }

    const SvgFigure wideSvg = Draw(Spread(20, 20, 1));
    const std::vector<std::vector<Pt>> wideBands = bands(wideSvg, output_);
    ASSERT_EQ(wideBands.size(), narrowBands.size());
    // Curve 5 stays on the scale in both: its band is wider with the wider tolerance.
    EXPECT_GT(PolygonArea(wideBands[5]), 2.5 * PolygonArea(narrowBands[5]));
    EXPECT_GT(bands(wideSvg, transfer_).size(), 0u);
    EXPECT_GT(bands(wideSvg, input_).size(), 0u);
}

}  // namespace
