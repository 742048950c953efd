/*
 * Drives the editor window on a test host and checks that its sliders, text boxes, bars and red
 * marks agree with the shared state. Tests put values into ParRef; a reset or a slider move then
 * recomputes ParEd from these references, and the results, texts, colours and bars follow. ParEd
 * lives outside the window, so the fixture zeroes it before a test, and it drops the host's
 * messages after opening so that later checks see what the test itself caused. Where a dialog has
 * to be answered, a watcher is armed before the action that opens it.
 */
#include <cmath>
#include <filesystem>

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "editor/UtilTrU2.h"
#include "editor/UtilTrU3.h"
#include "contract/PluginExports.h"
#include "plugin/MathLibrary.h"
#include "plugin/ModuleState.h"
#include "tests/support/LocaleText.h"
#include "tests/windows/WindowTestSupport.h"

using namespace qimtra;
using qimtest::HostHarness;

namespace {

// Both name tables are read with the index constants, in ParEd's order, so a name out of place
// would test another value. The last box is EdS0 while its slider is STckB.
const char* const kSliders[12] = {"DNTckB", "NB0TckB", "LETckB", "DPTckB", "PE0TckB", "WBTckB",
                                  "WETckB", "LCTckB",  "PC0TckB", "LBTckB", "WcTckB", "STckB"};
const char* const kEdits[12] = {"EdDN", "EdNB0", "EdLE", "EdDP", "EdPE0", "EdWB",
                                "EdWE", "EdLC",  "EdPC0", "EdLB", "EdWc", "EdS0"};

// Red is read from the palette's Window role; a mark made through another role would not count
// here.
bool IsRed(QWidget* w) { return w->palette().color(QPalette::Window) == QColor(Qt::red); }

std::u16string FormatByMathLibrary(double value)
{
    // The result boxes are filled by the math library's FloatToStrQim, while the value boxes
    // follow ValueText, so the expected text is taken from that same entry. If the entry is not
    // found, the question mark makes the comparison fail instead of calling a null pointer.
    auto* format = MathEntry<FloatToStrQimFn>("FloatToStrQim");
    return format == nullptr ? std::u16string(u"?") : FormatQim(format, value);
}

// SetUp connects the host but opens no window: a test calls Open itself, because some have to
// change the state or bring another host first.
class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        qimtest::Application();
        PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
        State().libraryTable = &host.table;
        State().ParEd.fill(0.0);
    }
    void TearDown() override { qimtest::StopModalWatchers(); }
    void Open()
    {
        // The new window is built before the assignment destroys the previous one, so in a test
        // that opens twice both exist for a moment.
        editor = std::make_unique<TFenPTrU2>();
        editor->show();
        QApplication::processEvents();
        host.window.Clear();
    }
    QSlider* Slider(int k) { return editor->findChild<QSlider*>(kSliders[k]); }
    QLineEdit* Edit(const char* name) { return editor->findChild<QLineEdit*>(name); }
    QPushButton* Button(const char* name) { return editor->findChild<QPushButton*>(name); }
    QProgressBar* Bar(const char* name) { return editor->findChild<QProgressBar*>(name); }
    QWidget* Widget(const char* name) { return editor->findChild<QWidget*>(name); }
    // References set as an import would, then shown through a reset.
    void SetReferences(const EditorValues& references)
    {
        // ParRef is a plain store; ReinitEd is what brings sliders, ParEd and results into line
        // with it. This helper does not set Saved, so a test about unsaved changes has to do so
        // itself.
        EditorState().ParRef = references;
        editor->ReinitEd();
        host.window.Clear();
    }
    static EditorValues Sample()
    {
        const double ni = qimtest::NiByHand(4.7e21, 1.12);
        return {0.002, ni * ni / 1e23, 1e-6, 2e-4, ni * ni / 2e25, 8e-7, 5e-7, 1.41e-5, ni * ni / 5e21, 8.4e-6, 1e-5, 3.7e-8};
    }

    // Declared before editor and therefore destroyed after it, so the host is still there while
    // the window goes away.
    HostHarness host;
    std::unique_ptr<TFenPTrU2> editor;
};

}  // namespace

TEST_F(EditorWindow, RightAfterOpeningAllIsZeroAndRed)
{
    State().ParEd.fill(7.0);  // values left from before: the new window starts from zero references
    Open();
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(Slider(k)->value(), 50) << kSliders[k];
        EXPECT_EQ(Edit(kEdits[k])->text().toStdU16String(), qimtest::WithLocaleSeparator(u"0.00e+00")) << kEdits[k];
        // A value may be typed as well as moved.
        EXPECT_TRUE(Edit(kEdits[k])->isEnabled());
        EXPECT_FALSE(Edit(kEdits[k])->isReadOnly());
        EXPECT_EQ(State().ParEd[k], 0.0);
    }
    // With twelve zeros the formulas divide 0 by 0, so IS0 is red as well; DN = 0 alone leaves it
    // valid.
    for (const char* name : {"LBetaF", "LBetaR", "LIS0", "VBetaF", "VBetaR", "VIS0"})
        EXPECT_TRUE(IsRed(Widget(name))) << name;
    for (const char* name : {"PBetaF", "PBetaR", "PIS0"})
        EXPECT_EQ(Bar(name)->value(), 0) << name;
    EXPECT_EQ(Edit("VBetaF")->text().toStdU16String(), FormatByMathLibrary(0));
    EXPECT_EQ(EditorState().BetaF, 0);
    EXPECT_EQ(EditorState().BetaR, 0);
    EXPECT_EQ(EditorState().IS0, 0);
    for (const char* name : {"Import", "Quitter"})
        EXPECT_TRUE(Button(name)->isEnabled()) << name;
    for (const char* name : {"Donnee", "Tester", "Exporter", "Reinit"})
        EXPECT_FALSE(Button(name)->isEnabled()) << name;
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Transistor parameters"));
    EXPECT_EQ(Button("Donnee")->text(), QStringLiteral("->&Data"));
    EXPECT_EQ(Button("Tester")->text(), QStringLiteral("&Evaluate"));
    EXPECT_TRUE(host.window.Lines().empty());
}

TEST_F(EditorWindow, BarsAtZeroFiftyAndHundredScaleTheirOwnValue)
{
    Open();
    EditorValues ref = Sample();
    // The bar of IS0 starts at 1e-12. IS0 is proportional to S, so the factor 1000 lifts it by
    // three decades, or 300 positions.
    ref[iS] *= 1000;  // IS0 inside its bar
    SetReferences(ref);
    struct Case { int bar; int position; double factor; };
    const Case cases[] = {{iLE, 100, 2.0}, {iLE, 0, 0.0}, {iLE, 50, 1.0}, {iS, 100, 2.0}, {iS, 75, 1.5}};
    for (const Case& c : cases) {
        // In the case at 50 the slider is already there and sends no signal, so the values have to
        // be right without a new computation.
        Slider(c.bar)->setValue(c.position);
        for (int k = 0; k < 12; ++k) {
            const double expected = k == c.bar ? ref[k] * c.factor : ref[k];
            // For a bar at 0 the expected value and its tolerance are both 0, so the value must be
            // exactly 0.
            EXPECT_NEAR(State().ParEd[k], expected, 1e-15 * std::fabs(expected)) << kSliders[k];
        }
        EXPECT_EQ(Edit(kEdits[c.bar])->text().toStdU16String(), ValueText(ref[c.bar] * c.factor));
        // Back to the centre, so that the next case finds the other eleven values at their
        // references.
        Slider(c.bar)->setValue(50);
    }
    // S doubled doubles IS0, worked out by hand.
    Slider(iS)->setValue(100);
    const double x = ref[iWB] / ref[iLB];
    // The factor 2 is the slider's 100 / 50.
    const double is0 = 1.6e-19 * 2 * ref[iS] * ref[iDN] * ref[iNB0] / (ref[iLB] * std::sinh(x));
    EXPECT_NEAR(EditorState().IS0, is0, 1e-9 * is0);
    EXPECT_EQ(Edit("VIS0")->text().toStdU16String(), FormatByMathLibrary(EditorState().IS0));
    // The expected position is not clamped: an IS0 outside 1e-12 to 1e-2 would leave 0 to 1000 and
    // fail the test, which guards the choice of the scaled S.
    EXPECT_EQ(Bar("PIS0")->value(), static_cast<int>(std::lround((std::log10(is0) + 12) * 100)));
    EXPECT_FALSE(IsRed(Widget("LIS0")));
    EXPECT_TRUE(host.window.Lines().empty());
}

TEST_F(EditorWindow, DNAtZeroFaultsBothGainsAndEmptiesTheCurrent)
{
    Open();
    SetReferences(Sample());
    EXPECT_FALSE(IsRed(Widget("LBetaF")));
    EXPECT_GT(Bar("PBetaF")->value(), 0);
    // DN divides in both gains but multiplies in IS0, so the same zero is a fault for the gains
    // and an ordinary 0 for the current.
    Slider(iDN)->setValue(0);
    EXPECT_EQ(State().ParEd[iDN], 0.0);
    EXPECT_TRUE(IsRed(Widget("LBetaF")) && IsRed(Widget("VBetaF")));
    EXPECT_TRUE(IsRed(Widget("LBetaR")) && IsRed(Widget("VBetaR")));
    EXPECT_FALSE(IsRed(Widget("LIS0")) || IsRed(Widget("VIS0")));
    EXPECT_EQ(EditorState().BetaF, 0);
    EXPECT_EQ(EditorState().IS0, 0);
    EXPECT_EQ(Bar("PBetaF")->value(), 0);
    EXPECT_EQ(Bar("PIS0")->value(), 0);
}

TEST_F(EditorWindow, ResultBarsFollowTheResults)
{
    Open();
    EditorValues ref = Sample();
    ref[iS] *= 1000;  // IS0 inside its bar
    SetReferences(ref);
    const double betaF = EditorState().BetaF, betaR = EditorState().BetaR, is0 = EditorState().IS0;
    ASSERT_GT(betaF, 0);
    // lround takes a half away from zero, while the bar takes it to the even neighbour; the two
    // can differ just when a gain lies exactly on a half.
    EXPECT_EQ(Bar("PBetaF")->value(), std::min(1000, static_cast<int>(std::lround(betaF))));
    EXPECT_EQ(Bar("PBetaR")->value(), static_cast<int>(std::lround((std::log10(betaR) + 3) * 100)));
    EXPECT_EQ(Bar("PIS0")->value(), static_cast<int>(std::lround((std::log10(is0) + 12) * 100)));

    // A forward gain far beyond an int: PE0 = 0 leaves only cosh(WB/LB) - 1 ~ 5e-15.
    ASSERT_GT(Bar("PIS0")->value(), 0);
    ASSERT_GT(Bar("PBetaR")->value(), 0);
    // With x = 1e-7, cosh(x) - 1 is about x * x / 2 = 5e-15 and the gain about 2e14, while an int
    // ends near 2.1e9. This close to 1 the cosh keeps few digits of the difference, hence the
    // loose bound of 1e13.
    EditorValues huge = ref;
    huge[iPE0] = 0;
    huge[iLB] = 1;
    huge[iWB] = 1e-7;
    SetReferences(huge);
    EXPECT_GT(EditorState().BetaF, 1e13);
    EXPECT_EQ(Bar("PBetaF")->value(), 1000);
    EXPECT_FALSE(IsRed(Widget("LBetaF")));
    EXPECT_TRUE(host.window.Lines().empty());
}

TEST_F(EditorWindow, DonneeThenReinitKeepsTheMovedValuesReinitAloneRestores)
{
    Open();
    const EditorValues ref = Sample();
    SetReferences(ref);
    Slider(iWB)->setValue(80);
    // 8e-7 * 80 / 50 = 1.28e-6.
    const double moved = ref[iWB] * 80 / 50;
    // The slot is called directly, which does not depend on the button being enabled.
    editor->ReinitClick();  // alone: back to the references
    EXPECT_EQ(State().ParEd[iWB], ref[iWB]);
    EXPECT_EQ(Slider(iWB)->value(), 50);

    Slider(iWB)->setValue(80);
    Slider(iDP)->setValue(10);
    // Opening leaves both buttons disabled, and a mouse click on a disabled button does nothing.
    Button("Donnee")->setEnabled(true);
    Button("Reinit")->setEnabled(true);
    // Donnee makes the current values the new references, so the sliders can return to 50 without
    // changing them: WB stays at 1.28e-6 and DP at 4e-5. The Reinit that follows goes back to
    // these, no longer to the sample.
    QTest::mouseClick(Button("Donnee"), Qt::LeftButton);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(Slider(k)->value(), 50) << kSliders[k];
    EXPECT_DOUBLE_EQ(State().ParEd[iWB], moved);
    EXPECT_DOUBLE_EQ(State().ParEd[iDP], ref[iDP] * 10 / 50);
    QTest::mouseClick(Button("Reinit"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(State().ParEd[iWB], moved);
    EXPECT_DOUBLE_EQ(State().ParEd[iDP], ref[iDP] * 10 / 50);
    EXPECT_DOUBLE_EQ(State().ParEd[iLE], ref[iLE]);
    EXPECT_EQ(Edit("EdWB")->text().toStdU16String(), ValueText(moved));
}

TEST_F(EditorWindow, ExportIsRefusedWhileAResultIsRed)
{
    Open();
    EditorValues ref = Sample();
    // LC divides in the reverse gain and does not occur in the forward one.
    ref[iLC] = 0;  // only the reverse gain faults
    SetReferences(ref);
    ASSERT_TRUE(IsRed(Widget("LBetaR")));
    ASSERT_FALSE(IsRed(Widget("LBetaF")));
    Button("Exporter")->setEnabled(true);
    int dialogs = 0;
    // Watching for QDialog catches a file dialog as well as a message box. Rejecting it keeps a
    // failing test from hanging in a modal loop.
    qimtest::WhenModal<QDialog>([](QDialog* d) { d->reject(); }, &dialogs);
    QTest::mouseClick(Button("Exporter"), Qt::LeftButton);
    // The posted events are handled first, so a dialog opened late would still be counted.
    ASSERT_TRUE(qimtest::PostedEventsHandled());
    qimtest::StopModalWatchers();
    EXPECT_EQ(dialogs, 0);  // not even the file dialog opened
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The editor is left out because it is meant to stay visible.
        if (window != editor.get()) {
            EXPECT_FALSE(qobject_cast<QDialog*>(window) != nullptr && window->isVisible())
                << window->objectName().toStdString() << " is showing";
        }
    }
}

TEST_F(EditorWindow, AMathLibraryWithoutFormatterSendsError12AtEveryMove)
{
    auto libraries = qimtest::DefaultLibraries();
    // The entry keeps its name and gets another file, so the library is found while the lookup of
    // FloatToStrQim in it fails.
    for (auto& library : libraries)
        if (library.name == u"quorvis.dll")
            library.file = "libfake_quorvis_no_FloatToStrQim.so";
    HostHarness fake(libraries);
    PElectro(fake.owner.Handle(), fake.window.Handle(), 9, &fake.table);
    Open();
    const QString before = Edit("VBetaF")->text();
    // ParRef is set without a reset, so texts and bars still show what opening left, and the first
    // move is the one that computes with the sample.
    EditorState().ParRef = Sample();
    fake.window.Clear();
    // 60 and 61 are two changes of the slider, hence two computations and two lines.
    Slider(iDN)->setValue(60);
    Slider(iDN)->setValue(61);
    const auto lines = fake.window.LinesUtf8();
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines)
        EXPECT_EQ(line, "0101;QimTra.dll;FloatToStrQim=nil, error = 12");
    EXPECT_EQ(Edit("VBetaF")->text(), before);  // texts and bars keep their state
    EXPECT_EQ(Bar("PBetaF")->value(), 0);
    EXPECT_GT(EditorState().BetaF, 0);  // the results themselves are stored
    EXPECT_TRUE(fake.window.AllBuffersReturned());
}

TEST_F(EditorWindow, HelpAsksTheHostForTopicTwo)
{
    // The library's own entry is searched from entry 1.
    HostHarness ordered({{u"quorvis.dll", "libquorvis.so", qimtest::KindQuorvis},
                         {u"qimtra.dll", "", qimtest::KindQimTra},
                         {u"tabor.dll", "libtabor.so", qimtest::KindTabor}});
    PElectro(ordered.owner.Handle(), ordered.window.Handle(), 9, &ordered.table);
    State().libraryTable = &ordered.table;
    Open();
    ordered.window.Clear();
    QTest::keyClick(editor.get(), Qt::Key_F1);
    ASSERT_EQ(ordered.window.messages.size(), 1u);
    const auto& help = ordered.window.messages.back();
    EXPECT_EQ(help.msg, WM_USER + 10);
    EXPECT_EQ(help.wParam, 2u);
    // In this table qimtra.dll stands at place 1, counted from 0.
    EXPECT_EQ(help.lParam, 1);
}

TEST_F(EditorWindow, AResetRecomputesOnceForItselfAndOnceForEachBarThatMoves)
{
    // Every CalParEd reports error 12 with this math library: the lines count the runs.
    auto libraries = qimtest::DefaultLibraries();
    for (auto& library : libraries)
        if (library.name == u"quorvis.dll")
            library.file = "libfake_quorvis_no_FloatToStrQim.so";
    HostHarness fake(libraries);
    PElectro(fake.owner.Handle(), fake.window.Handle(), 9, &fake.table);
    Open();
    EditorState().ParRef = Sample();
    for (int k : {iWB, iS, iDN})
        Slider(k)->setValue(70);
    fake.window.Clear();
    editor->ReinitClick();
    // Qt sends valueChanged just for a slider whose value really changes. Three bars return from
    // 70 to 50 and nine stay, so 3 + 1 = 4 lines.
    EXPECT_EQ(fake.window.Lines().size(), 4u);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(State().ParEd[k], Sample()[k]) << kSliders[k];
    fake.window.Clear();
    editor->ReinitClick();  // no bar moves now
    EXPECT_EQ(fake.window.Lines().size(), 1u);
}

TEST_F(EditorWindow, EveryValueShowsItsUnitAndExplainsItself)
{
    Open();
    // The box name has its own column because EdS0 cannot be built from UniteS. The slider's name
    // can: UniteS becomes STckB. The text in said is shared by the unit, the box and the label.
    struct Row { const char* unit; const char* edit; const char* label; const char16_t* shown; const char* said; };
    const Row rows[] = {
        {"UniteDN", "EdDN", "Label1", u"m\u00B2/s", "DN: diffusion constant of the minority carriers in the base, in m\u00B2/s (field 1 of the record)"},
        {"UniteNB0", "EdNB0", "Label2", u"1/m\u00B3", "NB0: equilibrium minority-carrier concentration, ni\u00B2 / NB (base doping, field 2 of the record), in 1/m\u00B3"},
        {"UniteWB", "EdWB", "Label4", u"m", "WB: base width, in m (field 4 of the record)"},
        {"UnitePC0", "EdPC0", "Label9", u"1/m\u00B3", "PC0: equilibrium minority-carrier concentration, ni\u00B2 / NC (collector doping, field 9 of the record), in 1/m\u00B3"},
        {"UniteS", "EdS0", "Label12", u"m\u00B2", "S: junction area, in m\u00B2 (field 29 of the record)"},
    };
    for (const Row& row : rows) {
        auto* unit = editor->findChild<QLabel*>(row.unit);
        ASSERT_NE(unit, nullptr) << row.unit;
        EXPECT_EQ(unit->text().toStdU16String(), row.shown) << row.unit;
        // The unit lies between the row's bar and its box, on the box's line.
        EXPECT_LT(Edit(row.edit)->geometry().left() - unit->geometry().right(), 6) << row.unit;
        EXPECT_GT(unit->geometry().left(), editor->findChild<QSlider*>(QString(row.unit).replace("Unite", "") + "TckB")->geometry().right());
        for (QWidget* w : {static_cast<QWidget*>(unit), static_cast<QWidget*>(Edit(row.edit)), Widget(row.label)})
            EXPECT_EQ(w->toolTip(), QString::fromUtf8(row.said)) << row.unit;
    }
    // The table covers five rows; this loop makes sure that the sliders of the other rows have a
    // tooltip too.
    for (int k = 0; k < 12; ++k)
        EXPECT_FALSE(Slider(k)->toolTip().isEmpty()) << kSliders[k];
}

TEST_F(EditorWindow, AValueTypedWithOrWithoutItsUnitBecomesTheValueAndItsBarsCentre)
{
    Open();
    SetReferences(Sample());
    // WB leaves the centre first, so that the check for 50 after the first typed value can fail if
    // typing does not centre the bar.
    Slider(iWB)->setValue(80);
    struct Case {
        int k;
        const char* text;
        double value;  // NaN: refused, the value as it was
    };
    const double refused = std::nan("");
    // Both u and µ scale by 1e-6, and a decimal comma is accepted. The refused texts have a unit
    // of another dimension, no number at all, or a negative value.
    const Case cases[] = {
        {iWB, "0.6u", 0.6e-6},           {iWB, "0,7 \u00B5m", 0.7e-6},   {iWB, "9e-7 m", 9e-7},
        {iDN, "2.5e-3 m\u00B2/s", 2.5e-3}, {iDN, "3e-3 m2/s", 3e-3},      {iS, "4e-8 m\u00B2", 4e-8},
        {iWB, "1 V", refused},           {iDN, "5e-3 m/s", refused},     {iLE, "abc", refused},
        {iLE, "-2u", refused},
    };
    for (const Case& c : cases) {
        // The cases build on one another: after "9e-7 m" the refused "1 V" must leave WB at 9e-7,
        // not at the sample's 8e-7.
        const double before = State().ParEd[static_cast<size_t>(c.k)];
        const bool taken = editor->TypeValue(c.k, QString::fromUtf8(c.text));
        if (std::isnan(c.value)) {
            EXPECT_FALSE(taken) << c.text;
            EXPECT_EQ(State().ParEd[static_cast<size_t>(c.k)], before) << c.text;
            EXPECT_FALSE(editor->LastRefusal().isEmpty()) << c.text;
            EXPECT_EQ(Edit(kEdits[c.k])->text().toStdU16String(), ValueText(before)) << c.text;
        } else {
            EXPECT_TRUE(taken) << c.text << ": " << editor->LastRefusal().toStdString();
            // The comparison is exact, so a number parsed as 0.6 and then scaled passes only if it
            // ends at the same double as 0.6e-6.
            EXPECT_EQ(State().ParEd[static_cast<size_t>(c.k)], c.value) << c.text;
            // The reference has to move with the value: a slider at 50 stands for the reference
            // itself, so an old one would bring the old value back at the next computation.
            EXPECT_EQ(EditorState().ParRef[static_cast<size_t>(c.k)], c.value) << c.text;
            EXPECT_EQ(Slider(c.k)->value(), 50) << c.text;
            EXPECT_EQ(Edit(kEdits[c.k])->text().toStdU16String(), ValueText(c.value)) << c.text;
            // The results follow at once.
            EXPECT_EQ(EditorState().BetaF, ComputeResults(State().ParEd).BetaF) << c.text;
        }
    }
    // Typed into the box as a user does: Return ends the edit.
    QLineEdit* box = Edit("EdLB");
    box->setFocus();
    // Without the selection, 12u would be added to the text already in the box.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("12u"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(State().ParEd[iLB], 12e-6);
}

TEST_F(EditorWindow, QuittingAsksBeforeEditedValuesAreDropped)
{
    // Unchanged values close at once.
    Open();
    // No watcher is armed here, so a question would block the test.
    editor->QuitterClick();
    EXPECT_FALSE(editor->isVisible());

    Open();
    SetReferences(Sample());
    EditorState().Saved = State().ParEd;  // as after an import
    EXPECT_FALSE(editor->Changed());
    Slider(iLE)->setValue(70);
    EXPECT_TRUE(editor->Changed());
    int asked = 0;
    // Arms the answer for the coming message box and finds the button by its role, not its text.
    // It has to be called before the action, because the box runs its own event loop and the
    // action returns once the box is closed. The role is copied, since the callback runs after
    // this lambda has returned; asked is shared and counts over the whole test.
    auto answer = [&asked](QMessageBox::ButtonRole role) {
        qimtest::WhenModal<QMessageBox>([role](QMessageBox* box) {
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == role) {
                    button->click();
                    return;
                }
        }, &asked);
    };
    // Cancel keeps the window and the values; Quitter, Escape and the close box all ask.
    answer(QMessageBox::RejectRole);
    editor->QuitterClick();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(editor->isVisible());
    answer(QMessageBox::RejectRole);
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(editor->isVisible());
    answer(QMessageBox::RejectRole);
    editor->close();
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(editor->isVisible());
    // Position 70 makes 1e-6 * 70 / 50 = 1.4e-6, and three cancelled closings must leave it so.
    EXPECT_EQ(State().ParEd[iLE], SliderValue(Sample()[iLE], 70));
    // Discard closes.
    answer(QMessageBox::DestructiveRole);
    editor->QuitterClick();
    EXPECT_EQ(asked, 4);
    EXPECT_FALSE(editor->isVisible());
}
