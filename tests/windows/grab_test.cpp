/*
 * Opens the editor, the selector and the test bench one after another in the language under test,
 * checks size or row count and captions, and saves a picture of each. A temporary database
 * supplies the records, and the first of them goes into the shared module state before a window is
 * built. The three windows use that state in turn, each in a block of its own so that one is gone
 * before the next opens. Last, the host window must have received no lines.
 */
#include <filesystem>

#include <QAbstractButton>
#include <QLabel>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "model/WorkingValues.h"
#include "editor/UtilTrU2.h"
#include "editor/UtilTrU3.h"
#include "contract/PluginExports.h"
#include "plugin/ModuleState.h"
#include "platform/Text.h"
#include "benchwindow/FenTestTr.h"
#include "tests/windows/WindowTestSupport.h"

using namespace qimtra;

namespace {

// Texts of labels and buttons that the window's fixed geometry cuts.
std::vector<std::string> CutTexts(QWidget& window)
{
    // Searches children at any depth and does not ask whether they are visible, so a hidden label
    // that is too narrow counts as well.
    std::vector<std::string> cut;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else
            continue;
        // The ampersand marks the shortcut letter and takes no width: "&Ok" is measured as "Ok".
        text.remove(QLatin1Char('&'));
        // A button 75 pixels wide may hold 69 pixels of text, while a label may use its full
        // width.
        const int room = qobject_cast<QAbstractButton*>(w) != nullptr ? w->width() - 6 : w->width();
        if (!text.isEmpty() && w->fontMetrics().horizontalAdvance(text) > room)
            cut.push_back(w->objectName().toStdString() + " \"" + text.toStdString() + "\"");
    }
    return cut;
}

class Grabs : public ::testing::TestWithParam<int> {};

}  // namespace

// Each window at its own size in each language: no caption is cut, and the
// pictures are kept for a look.
TEST_P(Grabs, EveryCaptionFitsItsControl)
{
    qimtest::Application();
    const uint16_t language = static_cast<uint16_t>(GetParam());
    qimtest::HostHarness host;
    const std::string folder = qimtest::TemporaryDatabaseFolder();
    host.SetDatabaseFolder(folder);
    PElectro(host.owner.Handle(), host.window.Handle(), language, &host.table);
    ModuleState& state = State();
    state.libraryTable = &host.table;
    state.parameterBlock = &host.parameters;
    state.databaseFile = platform::FromUtf8(folder + "/DBTrans.xml");
    const auto records = qimtest::ReadDatabase(host, folder + "/DBTrans.xml");
    ASSERT_FALSE(records.empty());
    state.NumTr = 1;
    state.NomTr = records[0].name;
    state.TypeTr = 1;
    RecordToWorkingValues(records[0].numbers.data(), state.ParEd);
    const std::string suffix = "-" + std::to_string(language);

    {
        // Copied before the editor exists, so nothing its constructor does to ParEd can reach the
        // reference values set below.
        const auto imported = state.ParEd;
        TFenPTrU2 editor;
        editor.show();
        QApplication::processEvents();
        EditorState().ParRef = imported;  // as after an import
        editor.ReinitEd();
        EXPECT_EQ(editor.size(), QSize(520, 386));
        EXPECT_EQ(CutTexts(editor), std::vector<std::string>()) << "editor, language " << language;
        qimtest::SaveGrab(editor, "editor" + suffix);
    }
    {
        TFenPTrU3 selector(state.databaseFile);
        selector.show();
        QApplication::processEvents();
        EXPECT_EQ(selector.findChild<QTableWidget*>("DBGrid2")->rowCount(), static_cast<int>(records.size()));
        EXPECT_EQ(CutTexts(selector), std::vector<std::string>()) << "selector, language " << language;
        qimtest::SaveGrab(selector, "selector" + suffix);
    }
    {
        TFenTestTr bench;
        bench.show();
        bench.FormActivate();
        QApplication::processEvents();
        // The designed 577 x 468, with the margins of the charts' numbers and the line of a refusal.
        EXPECT_EQ(bench.size(), QSize(36 + 561 + 48, 14 + 468 + 18));
        EXPECT_EQ(CutTexts(bench), std::vector<std::string>()) << "test bench, language " << language;
        qimtest::SaveGrab(bench, "testbench" + suffix);
    }
    // The message is evaluated on failure alone, so front() is not called on an empty list.
    const auto lines = host.window.LinesUtf8();
    EXPECT_TRUE(lines.empty()) << lines.front();
    std::filesystem::remove_all(folder);
}

// The number goes to PElectro and into the picture names: 9 gives editor-9, selector-9 and
// testbench-9.
INSTANTIATE_TEST_SUITE_P(Languages, Grabs, ::testing::Values(1, 4, 7, 9, 10, 12, 13, 16, 17, 22, 25, 33, 57));
