/*
 * Drives the record selector as a user would, by picking rows, clicking buttons and answering
 * dialogs, and compares the outcome with the database file, the shared module state and the lines
 * sent to the host window. Each test works on a temporary database that the fixture creates and
 * reads before the window opens. Expected values are computed here from the raw fields, apart from
 * the code under test. Modal dialogs block the click that opens them, so their answers are armed
 * beforehand. Refused or cancelled actions must leave both the file and the working values as they
 * were.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

#include <QDir>
#include <QFontMetrics>
#include <QFileDialog>
#include <QLabel>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "editor/UtilTrU2.h"
#include "editor/UtilTrU3.h"
#include "contract/PluginExports.h"
#include "plugin/ModuleState.h"
#include "platform/Module.h"
#include "platform/Text.h"
#include "tests/windows/WindowTestSupport.h"

using namespace qimtra;
using qimtest::HostHarness;

namespace {

// The working values of a stored record, worked out by hand from its fields.
std::array<double, 12> ByHand(const std::vector<double>& f)
{
    // A zero in field 36 or 37 means that no value is given, and the constant beside it takes its
    // place before ni is computed.
    const double C = f[36] == 0 ? 4.7e21 : f[36];
    const double Eg = f[37] == 0 ? 1.12 : f[37];
    const double ni = qimtest::NiByHand(C, Eg);
    // The fallback also keeps the divisions below away from zero. With ni = 1e16 and a stored 0,
    // the result is 1e32 / 1e23 = 1e9.
    auto doping = [&](int k) { return f[k] == 0 ? 1e23 : f[k]; };
    // DN, NB0, LE, DP, PE0, WB, WE, LC, PC0, LB, Wc, S
    return {f[1], ni * ni / doping(2), f[3], f[5], ni * ni / doping(8), f[4],
            f[7], f[6], ni * ni / doping(9), f[16], f[17], f[29]};
}

void ExpectValues(const std::array<double, 12>& actual, const std::array<double, 12>& expected, double tolerance)
{
    // The tolerance is relative, since the values differ by many orders of magnitude: 1e-12 on an
    // expected 2e-4 allows 2e-16. An expected 0 has to be met exactly.
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(actual[k], expected[k], tolerance * std::fabs(expected[k])) << "working value " << k;
}

// The module state is not a member and is not rebuilt with the fixture, so tests that depend on
// ModeExport, Abandon or ParEd set them before they act.
class Selector : public ::testing::Test {
protected:
    // The application object has to exist before any widget is made. A failed assertion in here
    // keeps the test body from running, so the tests can index the ten records without checking.
    void SetUp() override
    {
        qimtest::Application();
        folder = qimtest::TemporaryDatabaseFolder();
        file = folder + "/DBTrans.xml";
        PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
        State().libraryTable = &host.table;
        // A bare name, while the tests open the window with a full path. The difference shows
        // whether the selector stored the path: a successful import does, Quitter does not.
        State().databaseFile = u"DBTrans.xml";
        before = qimtest::ReadDatabase(host, file);
        ASSERT_EQ(before.size(), 10u);
    }
    // Runs after a failed assertion too. Watchers go first because their callbacks refer to the
    // fixture, and the folder must accept changes again before its files can be deleted.
    void TearDown() override
    {
        qimtest::StopModalWatchers();
        qimtest::MakeFolderWritable(folder);
        std::filesystem::remove_all(folder);
    }
    // Does not block, unlike a modal run, so the test keeps control of the window. Handling the
    // pending events lets the layout settle before geometry is read. The caller owns the window.
    std::unique_ptr<TFenPTrU3> Show(const std::string& path)
    {
        auto selector = std::make_unique<TFenPTrU3>(platform::FromUtf8(path));
        selector->show();
        QApplication::processEvents();
        return selector;
    }
    // Found by object name, so a renamed widget gives null here and the test crashes at its first
    // use.
    static QTableWidget* Grid(TFenPTrU3& s) { return s.findChild<QTableWidget*>("DBGrid2"); }
    // Answers the question an export asks before it replaces a record: Replace or
    // Cancel. The question and its warning are kept for the test to read.
    void AnswerReplace(bool replace, int* seen = nullptr)
    {
        // Call this before the click that raises the question, because that click does not return
        // until the question is closed. The button is chosen by role, which does not depend on its
        // caption or the language.
        qimtest::WhenModal<QMessageBox>([this, replace](QMessageBox* box) {
            question = box->text();
            warning = box->informativeText();
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == (replace ? QMessageBox::AcceptRole : QMessageBox::RejectRole)) {
                    // Returns at once, as the click ends the question and the loop has no more
                    // business with its buttons.
                    button->click();
                    return;
                }
            ADD_FAILURE() << "no button to answer with";
        }, seen);
    }
    static QPushButton* Button(TFenPTrU3& s, const char* name) { return s.findChild<QPushButton*>(name); }

    HostHarness host;
    std::string folder, file;
    // The database as it stood before the test acted, in file order: index 3 is record 4.
    std::vector<qimtest::StoredRecord> before;
    // Overwritten by the next question, so with several exports in a test they hold the texts of
    // the last one.
    QString question, warning;
};

}  // namespace

TEST_F(Selector, ListsNamesAndTextsAndPicksTheClickedRow)
{
    auto selector = Show(file);
    QTableWidget* grid = Grid(*selector);
    ASSERT_EQ(grid->rowCount(), 10);
    ASSERT_EQ(grid->columnCount(), 2);
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(grid->item(r, 0)->text().toStdU16String(), before[r].name);
        EXPECT_EQ(grid->item(r, 1)->text().toStdU16String(), before[r].text);
    }
    EXPECT_GE(grid->columnWidth(0), 64);
    EXPECT_EQ(grid->rowHeight(0), 24);
    EXPECT_EQ(Button(*selector, "Valider")->text(), QStringLiteral("&Ok"));
    EXPECT_EQ(Button(*selector, "Quitter")->text(), QStringLiteral("&Quit"));
    // Opening the window already picks the first row, without a click.
    EXPECT_EQ(State().NumTr, 1);
    // Rows count from 0 and NumTr from 1, so row 2 gives 3. The column does not matter, which is
    // why the two picks use different ones.
    grid->setCurrentCell(2, 1);
    EXPECT_EQ(State().NumTr, 3);
    grid->setCurrentCell(7, 0);
    EXPECT_EQ(State().NumTr, 8);
    EXPECT_TRUE(host.window.Lines().empty());
}

TEST_F(Selector, OpensWideEnoughForItsTextsAndResizes)
{
    State().ModeExport = true;  // with the extra button of an export
    auto selector = Show(file);
    // Shared state, needed here just while the window is built and shown. The checks below look at
    // geometry alone.
    State().ModeExport = false;
    QTableWidget* grid = Grid(*selector);
    const QFontMetrics metrics(grid->font());
    int columns = 0;
    // Measures the texts in the grid's own font and sums the real column widths, so that the
    // viewport can be compared with what the columns take up.
    for (int c = 0; c < 2; ++c) {
        for (int r = 0; r < grid->rowCount(); ++r)
            EXPECT_GE(grid->columnWidth(c), metrics.horizontalAdvance(grid->item(r, c)->text()))
                << grid->item(r, c)->text().toStdString();
        columns += grid->columnWidth(c);
    }
    EXPECT_GE(grid->viewport()->width(), columns);  // no column runs past the grid's right edge
    EXPECT_GT(selector->width(), 213);               // wider than designed: the descriptions need it
    // Run before and after the resize, because a layout that is right at the opening size could
    // still leave a button behind or push it out of the window.
    auto buttonsBelowTheGrid = [&] {
        for (const char* name : {"Valider", "Quitter", "AjouterNouveau"}) {
            const QRect place = Button(*selector, name)->geometry();
            EXPECT_TRUE(selector->rect().contains(place)) << name;
            EXPECT_GT(place.top(), grid->geometry().bottom()) << name;
        }
    };
    buttonsBelowTheGrid();
    const QSize opened = selector->size();
    const QRect gridOpened = grid->geometry();
    selector->resize(opened + QSize(200, 150));
    QApplication::processEvents();
    EXPECT_EQ(selector->size(), opened + QSize(200, 150));
    // The grid has to take the whole growth, 200 across and 150 down. The margins and the row of
    // buttons gain nothing from a larger window.
    EXPECT_EQ(grid->geometry().size(), gridOpened.size() + QSize(200, 150));
    buttonsBelowTheGrid();
}

TEST_F(Selector, ImportReadsTheChosenRecordIntoTheWorkingValues)
{
    auto selector = Show(file);
    Grid(*selector)->setCurrentCell(3, 0);  // a PNP
    State().ModeExport = false;
    // Starts as true so that the false expected below can come from nothing but the accepted
    // import.
    State().Abandon = true;
    QTest::mouseClick(Button(*selector, "Valider"), Qt::LeftButton);
    EXPECT_FALSE(selector->isVisible());
    EXPECT_EQ(selector->result(), QDialog::Accepted);
    EXPECT_FALSE(State().Abandon);
    EXPECT_EQ(State().NumTr, 4);
    EXPECT_EQ(State().NomTr, before[3].name);
    // The type is the record's first field, 2 for a PNP and 1 for an NPN.
    EXPECT_EQ(State().TypeTr, 2);
    EXPECT_EQ(State().databaseFile, platform::FromUtf8(file));
    ExpectValues(State().ParEd, ByHand(before[3].numbers), 1e-12);
    // An import reads and must not write, so the record is fetched from the file again.
    EXPECT_EQ(qimtest::ReadDatabase(host, file).at(3).numbers, before[3].numbers);

    auto again = Show(file);  // Valider at once: record 1
    QTest::mouseClick(Button(*again, "Valider"), Qt::LeftButton);
    EXPECT_EQ(State().NomTr, before[0].name);
    EXPECT_EQ(State().TypeTr, 1);
    ExpectValues(State().ParEd, ByHand(before[0].numbers), 1e-12);
    EXPECT_TRUE(host.window.Lines().empty());
}

TEST_F(Selector, ExportWritesTheWorkingValuesAndImportGivesThemBack)
{
    std::array<double, 12> edited = ByHand(before[4].numbers);
    // Every value gets a factor of its own, from 1.05 for the first to 1.60 for the last. Two
    // values swapped on the way to the file, or one left out, would therefore show.
    for (int k = 0; k < 12; ++k)
        edited[k] *= 1.0 + 0.05 * (k + 1);
    State().ParEd = edited;
    State().ModeExport = true;
    auto selector = Show(file);
    Grid(*selector)->setCurrentCell(4, 0);
    AnswerReplace(true);
    QTest::mouseClick(Button(*selector, "Valider"), Qt::LeftButton);
    ASSERT_FALSE(selector->isVisible());
    EXPECT_FALSE(State().Abandon);

    const auto after = qimtest::ReadDatabase(host, file);
    ASSERT_EQ(after.size(), before.size());
    // Names and texts must survive in all records, the replaced one included, since an export into
    // an existing record writes numbers. The numbers of the other nine are compared exactly.
    for (size_t r = 0; r < after.size(); ++r) {
        EXPECT_EQ(after[r].name, before[r].name);
        EXPECT_EQ(after[r].text, before[r].text);
        if (r != 4) {
            EXPECT_EQ(after[r].numbers, before[r].numbers) << "record " << r + 1;
        }
    }
    const std::vector<double>& f = after[4].numbers;
    const std::vector<double>& old = before[4].numbers;
    ASSERT_EQ(f.size(), old.size());
    // Takes fields 36 and 37 as stored, without the fallbacks of ByHand, so record 5 has to hold
    // non-zero values in both.
    const double ni = qimtest::NiByHand(old[36], old[37]);
    // DN, NB0, LE, DP, PE0, WB, WE, LC, PC0, LB, Wc, S into their fields
    const std::pair<int, double> stored[] = {
        {1, edited[0]}, {2, ni * ni / edited[1]}, {3, edited[2]}, {5, edited[3]}, {8, ni * ni / edited[4]},
        {4, edited[5]}, {7, edited[6]}, {6, edited[7]}, {9, ni * ni / edited[8]}, {16, edited[9]},
        {17, edited[10]}, {29, edited[11]}};
    std::vector<bool> touched(f.size(), false);
    for (auto [field, value] : stored) {
        EXPECT_NEAR(f[field], value, 1e-12 * std::fabs(value)) << "field " << field;
        touched[field] = true;
    }
    // Fields with no working value behind them must come through bit for bit, so there is no
    // tolerance here.
    for (size_t k = 0; k < f.size(); ++k)
        if (!touched[k]) {
            EXPECT_EQ(f[k], old[k]) << "field " << k;
        }

    // Cleared so that the values compared below must have come from the file and not from the
    // export.
    State().ParEd.fill(0);
    State().ModeExport = false;
    auto importer = Show(file);
    Grid(*importer)->setCurrentCell(4, 0);
    QTest::mouseClick(Button(*importer, "Valider"), Qt::LeftButton);
    ExpectValues(State().ParEd, edited, 1e-12);
    EXPECT_TRUE(host.window.Lines().empty());
}

TEST_F(Selector, QuitterChangesNothing)
{
    // Marker values that a loaded record would overwrite, so a partial import before the cancel
    // would show.
    State().ParEd.fill(3.0);
    State().NomTr = u"before";
    State().Abandon = false;
    auto selector = Show(file);
    // Picks a row first: a selection alone must not load the record.
    Grid(*selector)->setCurrentCell(5, 0);
    QTest::mouseClick(Button(*selector, "Quitter"), Qt::LeftButton);
    EXPECT_TRUE(State().Abandon);
    EXPECT_EQ(State().NomTr, u"before");
    EXPECT_EQ(State().ParEd[0], 3.0);
    EXPECT_EQ(State().databaseFile, u"DBTrans.xml");
    // Put back to false, or the check after Escape would pass on what Quitter had set.
    State().Abandon = false;
    auto other = Show(file);
    QTest::keyClick(other.get(), Qt::Key_Escape);  // the same as Quitter
    EXPECT_TRUE(State().Abandon);
}

TEST_F(Selector, AnUnreadableFileIsReportedAndTheWindowStaysUsable)
{
    const std::string bad = folder + "/DBTransBad.xml";
    // The stream is a temporary, closed at the end of this statement, so the bytes read next are
    // the complete file.
    std::ofstream(bad) << "<database version=\"1\"><record><name>x</name>";  // cut short
    const std::string bytes = qimtest::ReadFile(bad);
    State().ParEd.fill(3.0);
    State().Abandon = true;
    auto selector = Show(bad);
    EXPECT_EQ(Grid(*selector)->rowCount(), 0);
    auto lines = host.window.LinesUtf8();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("DBTransBad.xml"), std::string::npos) << lines[0];
    // The line about opening has been checked. Without this, the check in the loop would pass even
    // if Valider reported nothing.
    host.window.Clear();
    // No answer is armed for the export either: with no record loaded, Valider must report and
    // return without asking about a replacement.
    for (bool exportMode : {false, true}) {
        State().ModeExport = exportMode;
        QTest::mouseClick(Button(*selector, "Valider"), Qt::LeftButton);
        EXPECT_TRUE(selector->isVisible());
        EXPECT_TRUE(State().Abandon);
        EXPECT_EQ(State().ParEd[0], 3.0);
        EXPECT_FALSE(host.window.Lines().empty());
        host.window.Clear();
    }
    // A failed load followed by an attempt to export must not rewrite the file, not even into a
    // valid empty database.
    EXPECT_EQ(qimtest::ReadFile(bad), bytes);
    QTest::mouseClick(Button(*selector, "Quitter"), Qt::LeftButton);
    EXPECT_FALSE(selector->isVisible());
}

TEST_F(Selector, AFileThatCannotBeSavedIsReportedAndLeftWhole)
{
    const std::string bytes = qimtest::ReadFile(file);
    // Without the refusal the export would succeed and the checks below would fail for the wrong
    // reason, hence the skip.
    if (!qimtest::MakeFolderUnwritable(folder))
        GTEST_SKIP() << "this system cannot make a folder refuse new files";
    State().ParEd = ByHand(before[0].numbers);
    State().NomTr = u"before";
    State().ModeExport = true;
    State().Abandon = true;
    auto selector = Show(file);
    ASSERT_EQ(Grid(*selector)->rowCount(), 10);
    // The question is still asked and answered with Replace, so the failure happens in the saving
    // and not before it.
    AnswerReplace(true);
    QTest::mouseClick(Button(*selector, "Valider"), Qt::LeftButton);
    qimtest::MakeFolderWritable(folder);
    EXPECT_TRUE(selector->isVisible());
    EXPECT_TRUE(State().Abandon);
    // The name and the Abandon flag may change only once the file is saved, so both still hold
    // what was set above.
    EXPECT_EQ(State().NomTr, u"before");
    const auto lines = host.window.LinesUtf8();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("not saved"), std::string::npos) << lines[0];
    EXPECT_EQ(qimtest::ReadFile(file), bytes);
}

TEST_F(Selector, ARecordTooShortIsRefusedInBothModes)
{
    // Record 2 keeps only its first 30 numeric fields.
    std::string xml = qimtest::ReadFile(file);
    // The inner search finds the first block, and starting one character later finds the second,
    // which belongs to record 2.
    const size_t second = xml.find("<numbers>", xml.find("<numbers>") + 1);
    const size_t end = xml.find("</numbers>", second);
    std::string block = xml.substr(second, end - second);
    // Drops the lines numbered 30 to 42. Numbering starts at 0, so 0 to 29 remain, the 30 fields
    // named in the message. Fields 36 and 37, which ni is computed from, are among those lost.
    block = std::regex_replace(block, std::regex("\\n *(3[0-9]|4[0-2]): [^\\n]*"), "");
    xml.replace(second, end - second, block);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << xml;
    const std::string bytes = qimtest::ReadFile(file);
    // The short record does not spoil the load: the file still gives ten records, and the refusal
    // comes when that one is used.
    ASSERT_EQ(qimtest::ReadDatabase(host, file).size(), 10u);

    State().ParEd.fill(3.0);
    for (bool exportMode : {false, true}) {
        State().ModeExport = exportMode;
        State().Abandon = true;
        auto selector = Show(file);
        Grid(*selector)->setCurrentCell(1, 0);
        // Cleared after the row is picked, so the single line expected is the one from Valider.
        host.window.Clear();
        // In export mode no answer is armed, so the record must be refused before the question
        // about replacing it.
        QTest::mouseClick(Button(*selector, "Valider"), Qt::LeftButton);
        EXPECT_TRUE(selector->isVisible());
        EXPECT_TRUE(State().Abandon);
        const auto lines = host.window.LinesUtf8();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("record 2 has 30 numeric fields"), std::string::npos) << lines[0];
    }
    EXPECT_EQ(State().ParEd[0], 3.0);
    EXPECT_EQ(qimtest::ReadFile(file), bytes);
}

TEST_F(Selector, MissingDatabaseEntriesGiveTheirNumbers)
{
    // Each case loads a database library that lacks one entry and runs the mode that needs it. The
    // two entries for writing are missed in an export, the other four in an import.
    struct Case { const char* fake; bool exportMode; const char* line; };
    const Case cases[] = {
        {"libfake_tabor_no_LoadDB.so", false, "0101;QimTra.dll; LoadDB=nil, error = 73"},
        {"libfake_tabor_no_ReadPCharDB.so", false, "0101;QimTra.dll; ReadPCharDB=nil, error = 74"},
        {"libfake_tabor_no_CloseDB.so", false, "0101;QimTra.dll; CloseDB=nil, error = 75"},
        {"libfake_tabor_no_ReadNumDB.so", false, "0101;QimTra.dll; ReadNumDB=nil, error = 71"},
        {"libfake_tabor_no_WriteNumDB.so", true, "0101;QimTra.dll; WriteNumDB=nil, error = 76"},
        {"libfake_tabor_no_SaveDB.so", true, "0101;QimTra.dll; SaveDB=nil, error = 77"},
    };
    const std::string bytes = qimtest::ReadFile(file);
    for (const Case& c : cases) {
        auto libraries = qimtest::DefaultLibraries();
        // Swaps the file behind tabor.dll and keeps the other libraries, so the reported error can
        // be traced to the one missing entry.
        for (auto& library : libraries)
            if (library.name == u"tabor.dll")
                library.file = c.fake;
        // Lives for one round of the loop. The selector is declared after it and so is destroyed
        // first, while the host's table and windows still exist.
        HostHarness fake(libraries);
        PElectro(fake.owner.Handle(), fake.window.Handle(), 9, &fake.table);
        State().ParEd = ByHand(before[0].numbers);
        State().ModeExport = c.exportMode;
        auto selector = Show(file);
        if (c.exportMode)
            AnswerReplace(true);
        QTest::mouseClick(Button(*selector, "Valider"), Qt::LeftButton);
        const auto lines = fake.window.LinesUtf8();
        // Searched for among the lines, because one missing entry may lead to further reports.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << c.fake;
        EXPECT_TRUE(fake.window.AllBuffersReturned());
    }
    // Checked after all six cases: a failure halfway through an export must not have touched the
    // file.
    EXPECT_EQ(qimtest::ReadFile(file), bytes);
}

TEST_F(Selector, ImportThroughTheEditorPicksTheChosenFile)
{
    // A second file beside the default one: the editor must edit the one picked.
    const std::string picked = folder + "/DBTransCopy.xml";
    std::filesystem::copy_file(file, picked);
    TFenPTrU2 editor;
    editor.show();
    QApplication::processEvents();
    int dialogs = 0;
    // Both dialogs open inside the one call of ImportClick, so the second watcher is armed from
    // within the first. They share the counter, which is why it ends at 2.
    qimtest::WhenModal<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Select DBTrans transistors file"));
        d->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(picked));
        // QFileDialog makes accept() protected, while it is public in QDialog, hence the cast.
        static_cast<QDialog*>(d)->accept();
        qimtest::WhenModal<TFenPTrU3>([&](TFenPTrU3* s) {
            EXPECT_EQ(s->DatabaseFile(), platform::FromUtf8(picked));
            s->findChild<QTableWidget*>("DBGrid2")->setCurrentCell(6, 0);
            s->ValiderClick();
        }, &dialogs);
    }, &dialogs);
    editor.ImportClick();
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(State().databaseFile, platform::FromUtf8(picked));
    EXPECT_EQ(editor.findChild<QLabel*>("Composant")->text().toStdU16String(), before[6].name);
    for (const char* name : {"Tester", "Exporter", "Reinit", "Donnee"})
        EXPECT_TRUE(editor.findChild<QPushButton*>(name)->isEnabled()) << name;
    ExpectValues(State().ParEd, ByHand(before[6].numbers), 1e-12);
    // After an import the reference values equal the working values exactly, since nothing has
    // been edited yet.
    EXPECT_EQ(EditorState().ParRef, State().ParEd);

    // Quitter in the selector of a second import leaves everything as it was.
    const auto values = State().ParEd;
    qimtest::WhenModal<QFileDialog>([&](QFileDialog* d) {
        // The dialog opens where the file picked last lies.
        EXPECT_EQ(d->directory().absolutePath(), QDir(QString::fromStdString(folder)).absolutePath());
        // Chooses the original file this time, not the copy. If the choice were stored before the
        // selector is confirmed, databaseFile would change and the check below would fail.
        d->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(file));
        static_cast<QDialog*>(d)->accept();
        qimtest::WhenModal<TFenPTrU3>([&](TFenPTrU3* s) { s->QuitterClick(); });
    });
    editor.ImportClick();
    EXPECT_EQ(State().databaseFile, platform::FromUtf8(picked));
    EXPECT_EQ(State().ParEd, values);
    EXPECT_EQ(editor.findChild<QLabel*>("Composant")->text().toStdU16String(), before[6].name);
}

TEST_F(Selector, HelpAsksForTopicThree)
{
    // The list is written out to fix the order: qimtra.dll is third, at index 2, which is the
    // lParam expected below.
    HostHarness ordered({{u"quorvis.dll", "libquorvis.so", qimtest::KindQuorvis},
                         {u"tabor.dll", "libtabor.so", qimtest::KindTabor},
                         {u"qimtra.dll", "", qimtest::KindQimTra}});
    PElectro(ordered.owner.Handle(), ordered.window.Handle(), 9, &ordered.table);
    State().libraryTable = &ordered.table;
    auto selector = Show(file);
    // Drops what opening the window may have sent, so that the one message counted belongs to F1.
    ordered.window.Clear();
    QTest::keyClick(selector.get(), Qt::Key_F1);
    ASSERT_EQ(ordered.window.messages.size(), 1u);
    EXPECT_EQ(ordered.window.messages[0].msg, WM_USER + 10);
    EXPECT_EQ(ordered.window.messages[0].wParam, 3u);
    EXPECT_EQ(ordered.window.messages[0].lParam, 2);
    EXPECT_TRUE(selector->isVisible());
}

TEST_F(Selector, ExportNamesTheRecordItReplacesAndCancelWritesNothing)
{
    // The values of record 1 (an NPN) go towards record 4 (a PNP).
    ASSERT_EQ(std::lround(before[0].numbers[0]), 1);
    ASSERT_EQ(std::lround(before[3].numbers[0]), 2);
    // Stands in for an import: the source's type, 1, is what the export compares with the type of
    // the record to be replaced.
    EditorState().Source = SourceEd{before[0].name, before[0].text, 1, before[0].numbers};
    State().ParEd = ByHand(before[0].numbers);
    State().ModeExport = true;
    State().Abandon = true;
    const std::string bytes = qimtest::ReadFile(file);
    auto selector = Show(file);
    Grid(*selector)->setCurrentCell(3, 0);
    int asked = 0;
    AnswerReplace(false, &asked);
    QTest::mouseClick(Button(*selector, "Valider"), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(question.toStdU16String(),
              u"Replace record 4, \u201C" + before[3].name + u"\u201D (PNP), with the edited values?");
    EXPECT_TRUE(warning.contains(QStringLiteral("an NPN; record 4 is a PNP"))) << warning.toStdString();
    EXPECT_TRUE(selector->isVisible());
    EXPECT_TRUE(State().Abandon);
    // Cancel leaves the window open and the file untouched, so the same window can go on to the
    // second attempt below.
    EXPECT_EQ(qimtest::ReadFile(file), bytes);

    // Replace: the record gets the values, and its type stays.
    AnswerReplace(true, &asked);
    QTest::mouseClick(Button(*selector, "Valider"), Qt::LeftButton);
    // The counter runs on from the cancelled attempt, so 2 means that the question was asked again
    // and the first answer was not remembered.
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(selector->isVisible());
    EXPECT_FALSE(State().Abandon);
    const auto after = qimtest::ReadDatabase(host, file);
    EXPECT_EQ(after[3].numbers[0], before[3].numbers[0]);
    // Field 1 now holds the DN of record 1, which proves that the values were written although the
    // type in field 0 did not follow them.
    EXPECT_NE(after[3].numbers[1], before[3].numbers[1]);

    // Between two of one type there is nothing to warn about.
    auto again = Show(file);
    Grid(*again)->setCurrentCell(1, 0);
    ASSERT_EQ(std::lround(before[1].numbers[0]), 1);
    // Cancelled, as the test needs no more than the two texts. An empty warning also replaces the
    // one kept from the earlier question.
    AnswerReplace(false);
    QTest::mouseClick(Button(*again, "Valider"), Qt::LeftButton);
    EXPECT_TRUE(question.startsWith(QStringLiteral("Replace record 2, "))) << question.toStdString();
    EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
    EXPECT_TRUE(host.window.Lines().empty());
}

TEST_F(Selector, AddAsNewRecordAppendsOneAndLeavesTheOthersByteForByte)
{
    State().ModeExport = false;
    auto importer = Show(file);
    EXPECT_FALSE(Button(*importer, "AjouterNouveau")->isVisible());  // an import adds nothing
    // A real import, so that the editor's source record is set the way a user would set it. The
    // new record takes its text and hidden fields from there.
    Grid(*importer)->setCurrentCell(2, 0);
    QTest::mouseClick(Button(*importer, "Valider"), Qt::LeftButton);
    ASSERT_TRUE(EditorState().Source.has_value());
    std::array<double, 12> edited = State().ParEd;
    // Changes one working value, so the comparison with the added record cannot pass on an
    // unedited copy.
    edited[iWB] *= 0.8;
    State().ParEd = edited;

    // The file as the library writes it (the sample is written by hand: 4e-04 becomes 0.0004).
    auto* load = platform::FindEntryAs<int32_t(const char16_t*, int32_t*)>(State().databaseLibrary, "LoadDB");
    auto* save = platform::FindEntryAs<bool(const char16_t*)>(State().databaseLibrary, "SaveDB");
    auto* close = platform::FindEntryAs<void()>(State().databaseLibrary, "CloseDB");
    ASSERT_TRUE(load != nullptr && save != nullptr && close != nullptr);
    // Loading and saving once through the library gives the file the library's own number format.
    // The later comparison by bytes then shows the effect of the added record alone.
    ASSERT_EQ(load(platform::FromUtf8(file).c_str(), nullptr), 10);
    ASSERT_TRUE(save(platform::FromUtf8(file).c_str()));
    close();
    const std::string bytes = qimtest::ReadFile(file);
    State().ModeExport = true;
    State().Abandon = true;
    auto selector = Show(file);
    ASSERT_TRUE(Button(*selector, "AjouterNouveau")->isVisible());
    EXPECT_GT(selector->height(), Button(*selector, "AjouterNouveau")->geometry().bottom());
    qimtest::SaveGrab(*selector, "selector-export");
    int asked = 0;
    qimtest::WhenModal<QInputDialog>([&](QInputDialog* d) {
        // The suggested name comes from the imported record, although no row has been picked in
        // this window.
        EXPECT_EQ(d->textValue().toStdU16String(), before[2].name + u" edited");
        // The spaces around the name must be trimmed: "Thin base" is expected in the state and in
        // the file.
        d->setTextValue(QStringLiteral("  Thin base  "));
        d->accept();
    }, &asked);
    QTest::mouseClick(Button(*selector, "AjouterNouveau"), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(selector->isVisible());
    EXPECT_FALSE(State().Abandon);
    EXPECT_EQ(State().NumTr, 11);
    EXPECT_EQ(State().NomTr, u"Thin base");

    const auto after = qimtest::ReadDatabase(host, file);
    ASSERT_EQ(after.size(), before.size() + 1);
    for (size_t r = 0; r < before.size(); ++r) {
        EXPECT_EQ(after[r].name, before[r].name);
        EXPECT_EQ(after[r].numbers, before[r].numbers) << "record " << r + 1;
    }
    const qimtest::StoredRecord& added = after.back();
    EXPECT_EQ(added.name, u"Thin base");
    EXPECT_EQ(added.text, before[2].text);
    // The fields the editor does not show are those of the record imported.
    for (int field : {0, 10, 11, 18, 19, 20, 21, 31, 35, 42})
        EXPECT_EQ(added.numbers[field], before[2].numbers[field]) << "field " << field;
    // Works the values out again from the stored fields, which checks the conversion back to
    // dopings along with the copying.
    ExpectValues(ByHand(added.numbers), edited, 1e-12);
    // The other records stand in the file as they stood; the new one comes after them.
    const std::string now = qimtest::ReadFile(file);
    // The offset just past the last old record. With 1000 bytes and an offset of 980, the new file
    // must begin with the same 980 bytes and finish with the same 20, and the added record lies
    // between them.
    const size_t end = bytes.rfind("</record>") + std::string("</record>").size();
    ASSERT_GT(now.size(), bytes.size());
    EXPECT_EQ(now.substr(0, end), bytes.substr(0, end));
    EXPECT_EQ(now.substr(now.size() - (bytes.size() - end)), bytes.substr(end));
    EXPECT_NE(now.find("Thin base", end), std::string::npos);
    EXPECT_TRUE(host.window.Lines().empty());
}

TEST_F(Selector, ANewRecordNeedsAFreshNameAndCancelAddsNothing)
{
    State().ParEd = ByHand(before[0].numbers);
    // No record has been imported, so the new one must get along without a source.
    EditorState().Source.reset();
    State().NomTr = before[0].name;
    State().ModeExport = true;
    State().Abandon = true;
    const std::string bytes = qimtest::ReadFile(file);
    auto selector = Show(file);
    // A taken name and an empty one are refused with the reason; then the user gives up.
    std::vector<QString> reasons;
    int asked = 0;
    std::function<void(const QString&)> answer;
    // The dialogs follow one another within a single click: name, refusal, name, refusal, name.
    // Each callback arms the watcher for the dialog after it, and the captured locals stay valid
    // because the click returns after the last one.
    qimtest::WhenModal<QInputDialog>([&](QInputDialog* first) {
        first->setTextValue(QString::fromStdU16String(before[5].name));
        qimtest::WhenModal<QMessageBox>([&](QMessageBox* box) {
            reasons.push_back(box->text());
            box->accept();
            qimtest::WhenModal<QInputDialog>([&](QInputDialog* second) {
                EXPECT_EQ(second->textValue().toStdU16String(), before[5].name);  // kept for mending
                // A single space has to count as empty once trimmed, so it gets the other reason.
                second->setTextValue(QStringLiteral(" "));
                qimtest::WhenModal<QMessageBox>([&](QMessageBox* again) {
                    reasons.push_back(again->text());
                    again->accept();
                    qimtest::WhenModal<QInputDialog>([&](QInputDialog* third) { third->reject(); }, &asked);
                });
                second->accept();
            }, &asked);
        });
        first->accept();
    }, &asked);
    QTest::mouseClick(Button(*selector, "AjouterNouveau"), Qt::LeftButton);
    // Counts the three name dialogs. The two refusals are not counted but leave their texts in
    // reasons.
    EXPECT_EQ(asked, 3);
    ASSERT_EQ(reasons.size(), 2u);
    EXPECT_EQ(reasons[0].toStdU16String(), u"Record 6 is already named \u201C" + before[5].name + u"\u201D.");
    EXPECT_EQ(reasons[1], QStringLiteral("The new record needs a name."));
    EXPECT_TRUE(selector->isVisible());
    EXPECT_TRUE(State().Abandon);
    EXPECT_EQ(qimtest::ReadFile(file), bytes);
}

TEST_F(Selector, TheEditorsFileDialogOpensInTheFolderOfTheDatabaseInUse)
{
    // As qimhost --db FOLDER sets it: the file by name, in the host's folder.
    auto* setFolder = platform::FindEntryAs<void(const char16_t*)>(State().databaseLibrary, "SetFolderDB");
    ASSERT_NE(setFolder, nullptr);
    setFolder(platform::FromUtf8(folder).c_str());
    // A name without a path, so the folder of the dialog has to come from the library and not from
    // the name.
    State().databaseFile = u"DBTrans.xml";
    TFenPTrU2 editor;
    editor.show();
    QApplication::processEvents();
    QString opened;
    qimtest::WhenModal<QFileDialog>([&](QFileDialog* d) {
        // Read while the dialog is open, since it may no longer exist once ImportClick returns.
        // Rejecting it ends the import before a selector opens.
        opened = d->directory().absolutePath();
        static_cast<QDialog*>(d)->reject();
    });
    editor.ImportClick();
    setFolder(nullptr);
    EXPECT_EQ(opened, QDir(QString::fromStdString(folder)).absolutePath());
}
