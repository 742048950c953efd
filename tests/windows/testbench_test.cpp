/*
 * Drives the bench window TFenTestTr against a host harness and a temporary database folder, and
 * checks what it shows, draws, logs and refuses. The fixture points State() at its own host; Open
 * turns a stored record into working values and activates the window, which builds the circuit
 * held in BenchState(). One click on Afficher starts a measurement and the next one stops it, and
 * the tests run the event loop while they wait because the measuring thread depends on it. Both
 * states outlive a test, so values left there reach the next one unless SetUp or Open replaces
 * them. Expected values come from the stored fields, from formulas repeated here, or from a
 * second, recorded sweep.
 */
#include <cmath>
#include <filesystem>
#include <set>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>

#include "model/WorkingValues.h"
#include "editor/UtilTrU2.h"
#include "contract/PluginExports.h"
#include "plugin/MathLibrary.h"
#include "plugin/ModuleState.h"
#include "platform/Text.h"
#include "benchwindow/FenTestTr.h"
#include "testbench/Sweep.h"
#include "benchwindow/TImage.h"
#include "testbench/TestBench.h"
#include "tests/support/FileText.h"
#include "tests/support/LocaleText.h"
#include "tests/windows/WindowTestSupport.h"

using namespace qimtra;
using qimtest::HostHarness;

namespace {

// Looks the formatter up in the library on each call. If the entry is missing, the result is "?",
// so a test fails on a text comparison rather than by calling through a null pointer.
std::u16string Fmt(double value)
{
    auto* format = MathEntry<FloatToStrQimFn>("FloatToStrQim");
    return format == nullptr ? std::u16string(u"?") : FormatQim(format, value);
}

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

// Six significant digits with the locale's separator, as the Early voltage labels write them.
std::u16string SixDigits(double value)
{
    char text[32];
    // to_chars writes a point whatever the locale and adds no terminator, hence the string built
    // from the two pointers and the separator put in afterwards: 104.652 becomes "104.652", or
    // "104,652" where the locale has a decimal comma.
    char* const end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    return qimtest::WithLocaleSeparator(platform::FromUtf8(std::string(text, end)));
}

// BetaF of a stored record at 300 K, worked out by hand.
double BetaFByHand(const std::vector<double>& f)
{
    const double ni = qimtest::NiByHand(f[36], f[37]);
    // Both densities carry the same ni squared, so in the ratio PE0 / NB0 below it cancels and
    // leaves f[2] / f[8], apart from rounding.
    const double NB0 = ni * ni / f[2], PE0 = ni * ni / f[8];
    const double x = f[4] / f[16];
    const double d = f[5] * PE0 * f[4] / (f[1] * NB0 * f[3]) / std::tanh(f[7] / f[3]) * std::sinh(x) + std::cosh(x) - 1;
    return 1 / d;
}

// Keeps the points of a sweep in the order they are traced and drops the rest; the test that uses
// it works the power curve out separately. Since it never asks for termination, the sweep can run
// to its end and report itself completed.
class RecordingSink : public MeasureSink {
public:
    std::vector<PointTrace> points;
    void TracePoint(const PointTrace& point) override { points.push_back(point); }
    void TraceHyperbole(const std::vector<HyperbolePoint>&) override {}
    void EnvoiTexte(const std::u16string&) override {}
    bool TerminationRequested() override { return false; }
};

// Forces the alpha byte to 255 on both sides, so only red, green and blue decide: 0x00FF0000 and
// 0xFFFF0000 count as the same red.
int CountPixels(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u);
    return n;
}

class TestBench : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before any widget does, so this comes first.
        qimtest::Application();
        folder = qimtest::TemporaryDatabaseFolder();
        host.SetDatabaseFolder(folder);
        PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
        records = qimtest::ReadDatabase(host, folder + "/DBTrans.xml");
        // State() outlives the fixture, while the table and parameters it points to belong to this
        // fixture's host. Each test therefore has to point it at its own host before a window uses
        // it.
        ModuleState& state = State();
        state.libraryTable = &host.table;
        state.parameterBlock = &host.parameters;
        state.ownerWindow = host.owner.Handle();
        state.databaseFile = platform::FromUtf8(folder + "/DBTrans.xml");
        // The pointer test sets this to 0.0132 and nothing there puts it back, so it is cleared
        // for whichever test runs next.
        BenchState().settings.IbMaxi = 0;
    }
    void TearDown() override
    {
        // The window goes before the folder holding its database, and both go while host is still
        // alive, since members are destroyed only after TearDown.
        qimtest::StopModalWatchers();
        window.reset();
        std::filesystem::remove_all(folder);
    }
    // Selects record `record` as the selector's import does and opens the bench.
    void Open(int record)
    {
        ModuleState& state = State();
        // Records count from 1, so record 1 is records[0]. at() throws for a number out of range,
        // 0 included because it wraps to a huge index, which also covers the unchecked access two
        // lines down.
        const auto& f = records.at(static_cast<size_t>(record - 1)).numbers;
        state.NumTr = record;
        state.NomTr = records[static_cast<size_t>(record - 1)].name;
        state.TypeTr = static_cast<int32_t>(std::lround(f[0]));
        RecordToWorkingValues(f.data(), state.ParEd);
        // The state must be complete by now, because activation takes the name, the type and the
        // database file from it. FormActivate is called directly, so the build does not depend on
        // the window system delivering an activation.
        window = std::make_unique<TFenTestTr>();
        window->show();
        window->FormActivate();
        QApplication::processEvents();
    }
    QLineEdit* Edit(const char* name) { return window->findChild<QLineEdit*>(name); }
    QLabel* Label(const char* name) { return window->findChild<QLabel*>(name); }
    QPushButton* Afficher() { return window->findChild<QPushButton*>("Afficher"); }
    TImage* Chart(const char* name) { return window->findChild<TImage*>(name); }
    // Runs the event loop (the thread's calls wait on it) until `done` holds.
    template <class Done>
    static bool Until(Done done)
    {
        // The condition is tested before each wait, so one that already holds returns at once.
        // WaitForMoreEvents sleeps while nothing is pending; the limit therefore counts passes
        // through the event loop, not time.
        for (int k = 0; k < 10000000 && !done(); ++k)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return done();
    }
    bool WaitForEnd() { return Until([&] { return !window->Measuring(); }); }

    // Declared before the window so that it is destroyed after it, members going in reverse order.
    HostHarness host;
    std::string folder;
    std::vector<qimtest::StoredRecord> records;
    std::unique_ptr<TFenTestTr> window;
};

}  // namespace

TEST_F(TestBench, ActivationBuildsTheCircuitAndFillsTheDefaults)
{
    // 2N2222A: IcMax 0.6 A, VCB 101.688 V with exponent 6.00732, UA 104.652 V, UB 29.266 V, PMax 0.5 W;
    // the expectations take them from the stored fields.
    Open(1);
    const auto& f = records[0].numbers;
    const TestBenchState& bench = BenchState();
    EXPECT_EQ(bench.NbCompoTest, 3);
    EXPECT_EQ(bench.LigneTest, 12);
    ASSERT_NE(bench.DptTest, nullptr);
    const double betaF = BetaFByHand(f);
    // The hand formula and the circuit may round differently, so they are compared within one part
    // in 10^9. The texts below need an exact match and are built from DptTest[43] itself.
    EXPECT_NEAR(bench.DptTest[43], betaF, 1e-9 * betaF);
    EXPECT_EQ(window->windowTitle(), Q(u"Transistor  " + records[0].name + u" NPN"));  // text 122 ends in a blank, then a blank
    EXPECT_EQ(Afficher()->text(), QStringLiteral("&Draw"));
    EXPECT_EQ(Label("Label1")->text(), QStringLiteral("Increment Ib"));
    EXPECT_EQ(Label("LVce")->text(), QStringLiteral("Typical Vce"));
    EXPECT_EQ(Label("Label2")->text(), QStringLiteral("Temperature"));

    const double icMaxi = f[31];
    // The stored voltage is lowered by a root of the gain and cut to whole volts. With a gain of
    // 200, 101.688 / 201^(1/6.00732) is about 42.06, which gives 42.
    const double vceMaxi = std::floor(f[21] / std::pow(betaF + 1, 1 / f[22]));
    EXPECT_EQ(bench.settings.IcMaxi, icMaxi);
    EXPECT_EQ(bench.settings.VceMaxi, vceMaxi);
    EXPECT_EQ(Edit("Vce")->text(), Q(Fmt(1)));
    EXPECT_EQ(Edit("Tempera")->text(), Q(Fmt(25)));
    EXPECT_EQ(Edit("IcMx")->text(), Q(Fmt(icMaxi)));
    EXPECT_EQ(Edit("IbMax")->text(), Q(Fmt(icMaxi / bench.DptTest[43])));
    EXPECT_EQ(Edit("VceMx")->text(), Q(Fmt(vceMaxi)));
    // IncIb = IcMaxi / (BetaF x 20) as "0.0000e+0".
    const double incIb = icMaxi / (bench.DptTest[43] * 20);
    // Splits the number into mantissa and exponent because printf's own %e pads the exponent to
    // two digits. For 0.6 / (200 x 20) = 0.00015 the logarithm is about -3.82, its floor -4, and
    // the text "1.5000e-4" rather than "1.5000e-04".
    const int exponent = static_cast<int>(std::floor(std::log10(incIb)));
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.4fe%c%d", incIb / std::pow(10.0, exponent), exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    EXPECT_EQ(Edit("IncIb")->text(), QString::fromLatin1(expected));
    EXPECT_EQ(Label("LUA")->text().toStdU16String(), u"UA=" + SixDigits(f[26]));
    EXPECT_EQ(Label("LUB")->text().toStdU16String(), u"UB=" + SixDigits(f[27]));
    EXPECT_EQ(Label("PMax")->text(), QStringLiteral("P=") + Q(Fmt(f[35])) + QStringLiteral("W"));
    // The message after << is evaluated only when the expectation fails, that is when there is a
    // line, so reading element 0 is valid.
    EXPECT_TRUE(host.window.Lines().empty()) << qimtest::Utf8(host.window.Lines()[0].c_str());
}

TEST_F(TestBench, ThePointerReadOut)
{
    Open(1);
    BenchState().settings.IbMaxi = 0.0132;  // as a start sets it
    TImage* chart = Chart("HautTra");
    // The scales meet at x = 218, y = 255. One pixel to the left, x = 217, is 1/132 of IbMaxi,
    // here 0.0001 A; y = 100 is 155 of the 252 pixels up to full scale, about 0.369 A when IcMaxi
    // is 0.6.
    QTest::mouseMove(chart, QPoint(217, 100));
    EXPECT_EQ(Label("xVceIb")->text(), QStringLiteral("Ib=") + Q(Fmt(0.0132 / 132)) + QStringLiteral("A"));
    EXPECT_EQ(Label("yIc")->text(), QStringLiteral("Ic=") + Q(Fmt(155 * BenchState().settings.IcMaxi / 252)) + QStringLiteral("A"));
    window->HautTraMouseMove(Qt::NoModifier, 218, 255);
    EXPECT_EQ(Label("xVceIb")->text(), QStringLiteral("Vce=0V"));
    EXPECT_EQ(Label("yIc")->text(), QStringLiteral("Ic=0A"));
    // The far corner of the output quadrant: x = 547 reads the full VceMaxi, and y = 3, which is
    // 252 pixels above the axis, the full IcMaxi.
    window->HautTraMouseMove(Qt::NoModifier, 547, 3);
    EXPECT_EQ(Label("xVceIb")->text(), QStringLiteral("Vce=") + Q(Fmt(BenchState().settings.VceMaxi)) + QStringLiteral("V"));
    const QString ic = Label("yIc")->text();
    EXPECT_EQ(ic, QStringLiteral("Ic=") + Q(Fmt(BenchState().settings.IcMaxi)) + QStringLiteral("A"));
    window->HautTraMouseMove(Qt::NoModifier, 300, 256);  // below the Ic axis: the label keeps its text
    EXPECT_EQ(Label("yIc")->text(), ic);
    EXPECT_TRUE(host.window.Lines().empty());
}

class Measurement : public TestBench, public ::testing::WithParamInterface<int> {};

TEST_P(Measurement, RedPixelsLieWhereTheSweepPutsThem)
{
    const int record = GetParam();
    Open(record);
    // Held by value: QImage shares its pixels until one side is written to, so the drawing that
    // follows leaves this picture blank.
    const QImage blank = Chart("HautTra")->Picture();
    host.window.Clear();
    QTest::mouseClick(Afficher(), Qt::LeftButton);
    EXPECT_TRUE(Afficher()->isChecked());
    EXPECT_TRUE(window->Measuring());
    ASSERT_TRUE(WaitForEnd());
    // Handles events still queued when the measurement ended, before the button and the host's
    // lines are read.
    QApplication::processEvents();
    EXPECT_FALSE(Afficher()->isChecked());

    const auto lines = host.window.LinesUtf8();
    // Has to be fatal, since front(), back() and lines[1] below need these entries. The later test
    // for exactly 2 then catches any extra message between start and stop.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front().rfind("0132;QimTra.dll; ", 0), 0u) << lines.front();
    EXPECT_NE(lines.front().find("Program start"), std::string::npos) << lines.front();
    EXPECT_NE(lines.back().find("Program stop"), std::string::npos) << lines.back();
    EXPECT_EQ(lines.size(), 2u) << lines[1];

    // The same sweep again, recorded: every red segment's first pixel is red in the
    // window unless a later line crossed it, and the whole chart is what those
    // segments and the power curve give.
    RecordingSink sink;
    // Runs in this thread with the settings the window has just used, so it must come after the
    // window's own run has ended. The comparison relies on equal settings giving equal segments.
    const MeasureSummary summary = RunMeasurement(BenchState(), &host.table, &host.parameters, sink);
    ASSERT_TRUE(summary.completed);
    ASSERT_GT(sink.points.size(), 300u);
    const QImage& image = Chart("HautTra")->Picture();
    const QRgb red = qRgb(255, 0, 0);
    int checked = 0, red_ = 0;
    TImage redrawn;
    redrawn.LoadPicture("HAUTRA");
    for (const PointTrace& p : sink.points)
        for (int k = 0; k < p.segmentCount; ++k) {
            const Segment& s = p.segments[static_cast<size_t>(k)];
            // Segments are replayed in the order they were traced, because a later line covers an
            // earlier one where they cross. Those meant for the other chart are left out.
            if (s.image == Image::HautTra)
                redrawn.Line(QPoint(s.x0, s.y0), QPoint(s.x1, s.y1), BgrColour(s.colour));
            // Segments without length are replayed above but not counted here.
            if (s.colour != RedPen || (s.x0 == s.x1 && s.y0 == s.y1))
                continue;
            ++checked;
            red_ += image.pixel(s.x0, s.y0) == red;
        }
    EXPECT_GT(checked, 300);
    // A tenth may be covered by later lines: of 400 segments checked, at least 361 must still show
    // red at their first pixel.
    EXPECT_GT(red_, checked * 9 / 10);
    const auto power = HyperbolePoints(BenchState().DptTest[35], BenchState().settings.IcMaxi, BenchState().settings.VceMaxi);
    // The curve may have no points, and front() needs one. It is drawn last here, on top of the
    // sweep, and has to be for the pixel-by-pixel comparison below to hold.
    if (!power.empty()) {
        redrawn.MoveTo(power.front().x, power.front().y);
        for (const HyperbolePoint& h : power)
            redrawn.LineTo(h.x, h.y, qRgb(0, 0, 0));
    }
    EXPECT_TRUE(redrawn.Picture() == image);
    // Red only in the output quadrant; the curve at the top base current climbs well above the axis.
    int highest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == red) {
                EXPECT_GE(x, 218);
                EXPECT_LE(y, 255);
                highest = std::min(highest, y);
            }
    EXPECT_LT(highest, 200);
    // The transfer curve (blue) and the power curve (black) were drawn too.
    EXPECT_GT(CountPixels(image, qRgb(0, 0, 255)), 0);
    // The blank chart already has black in it, so only an increase shows that the curve was drawn.
    EXPECT_GT(CountPixels(image, qRgb(0, 0, 0)), CountPixels(blank, qRgb(0, 0, 0)));
    EXPECT_GT(CountPixels(Chart("BasTra")->Picture(), qRgb(0, 255, 255)), 0);
    qimtest::SaveGrab(*window, record == 1 ? "testbench-npn" : "testbench-pnp");
}

// These are record numbers for Open. The test saves its picture under the pnp name for any value
// but 1.
INSTANTIATE_TEST_SUITE_P(NpnAndPnp, Measurement, ::testing::Values(1, 4));

TEST_F(TestBench, AStopDuringARunEndsItAndCloseIsRefusedMeanwhile)
{
    Open(1);
    const QImage blank = Chart("HautTra")->Picture();
    host.window.Clear();
    QTest::mouseClick(Afficher(), Qt::LeftButton);
    ASSERT_TRUE(window->Measuring());
    // Waits for the first red pixel, so the attempts to close below meet a run that is already
    // drawing.
    ASSERT_TRUE(Until([&] { return CountPixels(Chart("HautTra")->Picture(), qRgb(255, 0, 0)) > 0; }));
    // Tries three routes in turn: close() through the close event, reject() as the Escape key of a
    // dialog does, and the query itself. All three have to refuse.
    window->close();
    EXPECT_TRUE(window->isVisible());
    window->reject();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->FormCloseQuery());

    // The button comes up at once but the thread ends later, so the end is waited for separately.
    QTest::mouseClick(Afficher(), Qt::LeftButton);  // up: stop
    EXPECT_FALSE(Afficher()->isChecked());
    ASSERT_TRUE(WaitForEnd());
    QApplication::processEvents();
    // Stopped before the last curve: no power curve, so no black pixel that the blank chart lacks.
    const QImage& after = Chart("HautTra")->Picture();
    // Compared pixel by pixel, because totals could hide a new black pixel: the coloured traces
    // may cover black ones of the blank chart.
    int newBlack = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            newBlack += after.pixel(x, y) == qRgb(0, 0, 0) && blank.pixel(x, y) != qRgb(0, 0, 0);
    EXPECT_EQ(newBlack, 0);
    const auto lines = host.window.LinesUtf8();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines.front().find("Program start"), std::string::npos);
    EXPECT_NE(lines.back().find("Program stop"), std::string::npos);
    EXPECT_TRUE(window->FormCloseQuery());
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(BenchState().DptTest, nullptr);  // the circuit was released
}

TEST_F(TestBench, ASettingThatIsNotANumberIsRefused)
{
    Open(1);
    struct Case { const char* edit; const char* text; };
    // Letters, an empty text and a number with two separators. Each field gets its old text back
    // at the end of its pass, so a refusal can come from one field only.
    const Case cases[] = {{"Tempera", "warm"}, {"VceMx", ""}, {"IbMax", "1,2,3"}};
    for (const Case& c : cases) {
        const QString saved = Edit(c.edit)->text();
        Edit(c.edit)->setText(QString::fromLatin1(c.text));
        host.window.Clear();
        QTest::mouseClick(Afficher(), Qt::LeftButton);
        EXPECT_FALSE(window->Measuring()) << c.edit;
        EXPECT_FALSE(Afficher()->isChecked()) << c.edit;
        const auto lines = host.window.LinesUtf8();
        ASSERT_EQ(lines.size(), 1u) << c.edit;
        EXPECT_EQ(lines[0], std::string("0101;QimTra.dll;Afficher: the setting ") + c.edit + " \"" + c.text +
                                "\" is not a number");
        // The window says it too.
        EXPECT_EQ(window->Refusal().toStdString(),
                  std::string("the setting ") + c.edit + " \"" + c.text + "\" is not a number");
        Edit(c.edit)->setText(saved);
    }
    Edit("IncIb")->clear();
    host.window.Clear();
    QTest::mouseClick(Afficher(), Qt::LeftButton);
    EXPECT_FALSE(window->Measuring());
    ASSERT_EQ(host.window.Lines().size(), 1u);
    // The window stays usable: a valid start runs, with the step as typed
    // (zeros inside the mantissa and a two-digit exponent included).
    struct Step { const char* text; double value; };
    for (const Step& step : {Step{"1.0300e-3", 1.03e-3}, Step{"2.0000e-10", 2e-10}, Step{"5.0000e-3", 5e-3}}) {
        Edit("IncIb")->setText(QString::fromLatin1(step.text));
        host.window.Clear();
        QTest::mouseClick(Afficher(), Qt::LeftButton);
        EXPECT_TRUE(window->Measuring());
        // The step is read while the run is on, as the start has already stored it: "1.0300e-3"
        // has to give 0.00103.
        EXPECT_DOUBLE_EQ(BenchState().settings.PasIb, step.value) << step.text;
        QTest::mouseClick(Afficher(), Qt::LeftButton);  // stop at once
        // The next pass needs an idle window, because a click during a run would stop it instead
        // of starting one.
        ASSERT_TRUE(WaitForEnd());
    }
}

TEST_F(TestBench, ARefusedSettingLeavesTheChartsAsTheyAre)
{
    Open(1);
    QTest::mouseClick(Afficher(), Qt::LeftButton);
    ASSERT_TRUE(WaitForEnd());
    QApplication::processEvents();
    const QImage drawn = Chart("HautTra")->Picture();
    // Makes sure there is a trace to lose; otherwise a chart wiped by the refused start could
    // still equal the picture kept here.
    ASSERT_GT(CountPixels(drawn, qRgb(255, 0, 0)), 500);
    Edit("Tempera")->setText(QStringLiteral("abc"));
    QTest::mouseClick(Afficher(), Qt::LeftButton);
    EXPECT_FALSE(window->Measuring());
    EXPECT_TRUE(Chart("HautTra")->Picture() == drawn);
    EXPECT_TRUE(window->Refusal().contains(QStringLiteral("\"abc\" is not a number"))) << window->Refusal().toStdString();
    // The label lies inside the window, below the charts.
    auto* label = window->findChild<QLabel*>(QStringLiteral("Refusal"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(window->rect().contains(label->geometry()));
    EXPECT_TRUE(label->isVisible());

    Edit("Tempera")->setText(QStringLiteral("25"));
    QTest::mouseClick(Afficher(), Qt::LeftButton);
    // An accepted start clears the refusal immediately, which is why this is checked before the
    // run is stopped.
    EXPECT_TRUE(window->Refusal().isEmpty());
    QTest::mouseClick(Afficher(), Qt::LeftButton);
    ASSERT_TRUE(WaitForEnd());
}

TEST_F(TestBench, HelpAsksForTopicFour)
{
    HostHarness ordered({{u"quorvis.dll", "libquorvis.so", qimtest::KindQuorvis},
                         {u"qimtra.dll", "", qimtest::KindQimTra}});
    // A second PElectro call directs the module to this local host, so the message is looked for
    // in its window and not in the fixture's. No record is opened: help has to work without a
    // circuit.
    PElectro(ordered.owner.Handle(), ordered.window.Handle(), 9, &ordered.table);
    State().libraryTable = &ordered.table;
    window = std::make_unique<TFenTestTr>();
    EXPECT_TRUE(window->FormHelp());
    ASSERT_EQ(ordered.window.messages.size(), 1u);
    EXPECT_EQ(ordered.window.messages[0].msg, WM_USER + 10);
    EXPECT_EQ(ordered.window.messages[0].wParam, 4u);
    EXPECT_EQ(ordered.window.messages[0].lParam, 1);
}

TEST_F(TestBench, TheCircuitIsBuiltFromTheFileTheEditorWorksOn)
{
    // A second file beside DBTrans.xml whose record 1 has another IcMax.
    const std::string picked = folder + "/DBTransOther.xml";
    std::filesystem::copy_file(folder + "/DBTrans.xml", picked);
    const platform::ModuleHandle tabor = host.Handle(u"tabor.dll");
    // The entries are found by name at run time, so the compiler cannot check these signatures
    // against the library's. They have to be kept in step by hand.
    auto* load = platform::FindEntryAs<int32_t(const char16_t*, int32_t*)>(tabor, "LoadDB");
    auto* write = platform::FindEntryAs<bool(int32_t, const double*, int64_t)>(tabor, "WriteNumDB");
    auto* save = platform::FindEntryAs<bool(const char16_t*)>(tabor, "SaveDB");
    auto* close = platform::FindEntryAs<void()>(tabor, "CloseDB");
    ASSERT_TRUE(load && write && save && close);
    // Changes a copy, because the stored IcMax in records[0] is still needed for the last
    // expectation.
    std::vector<double> numbers = records[0].numbers;
    numbers[31] = 0.25;
    int32_t fields = 0;
    const std::u16string path = platform::FromUtf8(picked);
    ASSERT_EQ(load(path.c_str(), &fields), 10);
    // The last argument is the index of the final field, not the count: 40 numbers would pass 39.
    ASSERT_TRUE(write(1, numbers.data(), static_cast<int64_t>(numbers.size()) - 1));
    ASSERT_TRUE(save(path.c_str()));
    close();

    State().databaseFile = path;
    // Open fills the working values from the unchanged record, so an IcMaxi of 0.25 can only have
    // come from the file named in databaseFile. That name must be set first, as activation uses
    // it.
    Open(1);
    EXPECT_EQ(BenchState().settings.IcMaxi, 0.25);
    EXPECT_EQ(BenchState().DptTest[31], 0.25);
    State().databaseFile = u"DBTrans.xml";  // the default, in the database library's folder
    // Activating the open window again has to rebuild the circuit from the newly named file.
    window->FormActivate();
    EXPECT_EQ(BenchState().settings.IcMaxi, records[0].numbers[31]);
}

TEST_F(TestBench, TheEditorsTesterOpensTheBenchWhichBuildsOnActivation)
{
    const auto& f = records[1].numbers;
    State().NumTr = 2;
    State().NomTr = records[1].name;
    State().TypeTr = 1;
    RecordToWorkingValues(f.data(), State().ParEd);
    // Cleared so that the 3 seen later must come from this activation and not from an earlier
    // test.
    BenchState().NbCompoTest = 0;
    const auto imported = State().ParEd;
    TFenPTrU2 editor;
    editor.show();
    QApplication::processEvents();
    EditorState().ParRef = imported;
    editor.ReinitEd();
    int benches = 0;
    QString caption;
    int built = 0;
    // Registered before the click, because TesterClick returns only once the bench is closed. The
    // handler therefore reads the caption and the count while the bench exists, and its reject()
    // is what lets the test go on.
    qimtest::WhenModal<TFenTestTr>([&](TFenTestTr* bench) {
        QApplication::processEvents();
        caption = bench->windowTitle();
        built = BenchState().NbCompoTest;
        EXPECT_EQ(FenTestTr(), bench);
        bench->reject();
    }, &benches);
    editor.TesterClick();
    EXPECT_EQ(benches, 1);
    EXPECT_EQ(caption, Q(u"Transistor  " + records[1].name + u" NPN"));
    EXPECT_EQ(built, 3);
    EXPECT_EQ(FenTestTr(), nullptr);
    EXPECT_EQ(BenchState().DptTest, nullptr);  // released on close
}

TEST_F(TestBench, TheWindowsCloseButtonClosesItUnlessAMeasurementRuns)
{
    Open(1);
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    ASSERT_NE(window->windowHandle(), nullptr);
    QTest::mouseClick(Afficher(), Qt::LeftButton);
    ASSERT_TRUE(window->Measuring());
    // The close button, as the window system delivers it: refused during the run.
    window->windowHandle()->close();
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    QTest::mouseClick(Afficher(), Qt::LeftButton);
    ASSERT_TRUE(WaitForEnd());
    QApplication::processEvents();
    window->windowHandle()->close();
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(BenchState().DptTest, nullptr);
}

TEST_F(TestBench, ExportChartWritesTheFigureOfTheTypedSettingsAndLeavesTheChartsAsTheyAre)
{
    Open(1);
    QTest::mouseClick(Afficher(), Qt::LeftButton);
    ASSERT_TRUE(WaitForEnd());
    // Deep copies, so nothing drawn later can reach them.
    const QImage upper = Chart("HautTra")->Picture().copy(), lower = Chart("BasTra")->Picture().copy();
    const BenchSettings before = BenchState().settings;
    ASSERT_NE(window->findChild<QPushButton*>("ExportChart"), nullptr);

    // The typed settings, not the window's defaults: a Vce scale of 30 V at 75 °C.
    Edit("VceMx")->setText("30");
    Edit("Tempera")->setText("75");
    const std::string file = folder + "/export.svg";
    // Calls the method with a path instead of clicking the button, so the test chooses the file
    // itself.
    ASSERT_TRUE(window->ExportChart(QString::fromStdString(file)));
    const std::string svg = qimtest::ReadFile(file);
    EXPECT_NE(svg.find("2N2222A NPN"), std::string::npos);
    EXPECT_NE(svg.find("Temperature 75 °C"), std::string::npos);
    EXPECT_NE(svg.find(">30</text>"), std::string::npos);  // the last Vce number
    // A 35 would mean that the axis runs past the typed 30.
    EXPECT_EQ(svg.find(">35</text>"), std::string::npos);

    // The window's own charts, pixel for pixel, and its bench's settings.
    EXPECT_EQ(Chart("HautTra")->Picture(), upper);
    EXPECT_EQ(Chart("BasTra")->Picture(), lower);
    // The typed 30 may shape the exported figure but must not stay behind in the shared settings,
    // and the circuit must still be there afterwards.
    EXPECT_EQ(BenchState().settings.VceMaxi, before.VceMaxi);
    EXPECT_NE(BenchState().DptTest, nullptr);

    // A file name it cannot write: refused with its reason, no file.
    host.window.Clear();
    // The refusal must leave nothing on disk, not even an empty file. Other lines may accompany
    // the reason, so any matching line is enough.
    EXPECT_FALSE(window->ExportChart(QString::fromStdString(folder + "/export.jpg")));
    EXPECT_FALSE(std::filesystem::exists(folder + "/export.jpg"));
    const std::vector<std::string> lines = host.window.LinesUtf8();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Export chart: the file name") != std::string::npos;
    }));
}
