// The Win32 parameter editor and selector under Wine, driven as a user drives
// them: Import through the file dialog and the selector's list, a track bar
// moved with the keyboard, the values and the three bars read back, Export
// with its confirmation, a new record, and leaving with and without changes.
#include <windows.h>

#include <gtest/gtest.h>

#include <commdlg.h>

#include "editor/EditorLogic.h"
#include "editor/SelectorSession.h"
#include "editor/win32/UtilTrU2.h"
#include "model/WorkingValues.h"
#include "plugin/DatabaseLibrary.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "platform/Text.h"
#include "tests/win32/EditorFixture.h"
#include "tests/win32/WindowDriver.h"

using namespace qimtra;
using namespace qimtest;

namespace {

constexpr const char* Editor = "TFenPTrU2";
constexpr const char* Selector = "TFenPTrU3";
// The background colours of a result's title: red while the result is invalid, white once it is
// valid.
constexpr COLORREF Red = RGB(0xFF, 0, 0), White = RGB(0xFF, 0xFF, 0xFF);

// The working values of stored record `record` (from 1), read through the database library.
EditorValues StoredValues(const std::string& file, int record)
{
    // A session of its own reads the file again, so the tests compare with what is stored and not
    // with what the editor holds.
    DatabaseSession session(platform::FromUtf8(file));
    // EXPECT and not ASSERT, because a fatal assertion can only return from a void function.
    EXPECT_TRUE(session.Load(Erreur::ValiderLoadDB));
    EXPECT_TRUE(session.ReadNumbers(record, Erreur::ValiderReadNum));
    EditorValues values{};
    // The numbers pass through the shared module state, which each call overwrites. The tests
    // therefore call this only after the editor has closed and the driver has been joined.
    RecordToWorkingValues(State().NombresTr.data(), values);
    session.Close(Erreur::ValiderCloseDB);
    return values;
}

std::string WideToUtf8(const std::wstring& text)
{
    // wchar_t has 16 bits on Windows, so the same units can be viewed as UTF-16 without a
    // conversion.
    return platform::ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::string Text(HWND window, const char* control) { return WindowTextUtf8(ControlOf(window, Editor, control)); }

// The user's steps from the editor to the selector: the button, the file
// dialog with the database typed in; the selector that opened. `folder`
// receives the folder the dialog opened in.
HWND OpenSelector(HWND editor, const char* button, const std::wstring& database, std::wstring* folder = nullptr)
{
    PushButton(ControlOf(editor, Editor, button));
    // #32770 is the class of every system dialog, so the search is narrowed to one owned by the
    // editor.
    HWND dialog = Need(WaitForWindow(L"#32770", editor), "no file dialog over the editor");
    if (folder != nullptr) {
        wchar_t path[MAX_PATH] = {};
        // The folder has to be asked for before the file is chosen, as that closes the dialog. The
        // buffer's address is only meaningful because the dialog belongs to this process.
        SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(path));
        *folder = path;
    }
    ChooseFileInDialog(dialog, database);
    return Need(WaitForWindow(L"TFenPTrU3", editor), "no selector over the editor");
}

// Import of row `row` of the list (from 0).
void Import(HWND editor, const std::wstring& database, int row)
{
    HWND selector = OpenSelector(editor, "Import", database);
    ChooseListRow(ControlOf(selector, Selector, "DBGrid2"), row);
    PushButton(ControlOf(selector, Selector, "Valider"));
    // The wait ensures that the editor is read or used again only once the selector is gone.
    Need(WaitUntilGone(selector) ? editor : nullptr, "the selector did not close after Valider");
}

// A snapshot of what the editor displays, taken on the driver's thread and compared after the
// window is destroyed. The bars start at -1, which is no bar position, so a snapshot never taken
// cannot pass for a bar at 0.
struct Shown {
    std::string composant, dn, betaF;
    int barBetaF = -1, barBetaR = -1, barIS0 = -1, dnBar = -1;
    COLORREF betaFTitle = 0;
};

Shown Read(HWND editor)
{
    Shown s;
    s.composant = Text(editor, "Composant");
    s.dn = Text(editor, "EdDN");
    s.betaF = Text(editor, "VBetaF");
    s.barBetaF = ProgressPosition(ControlOf(editor, Editor, "PBetaF"));
    s.barBetaR = ProgressPosition(ControlOf(editor, Editor, "PBetaR"));
    s.barIS0 = ProgressPosition(ControlOf(editor, Editor, "PIS0"));
    s.dnBar = TrackBarPosition(ControlOf(editor, Editor, "DNTckB"));
    // A pixel near the corner, clear of the caption's letters, gives the title's background
    // colour.
    s.betaFTitle = PixelOf(ControlOf(editor, Editor, "LBetaF"), 1, 1);
    return s;
}

class Win32Editor : public Win32WindowTest {};

}  // namespace

TEST_F(Win32Editor, ImportAMovedBarAndReinitShowTheValuesAndTheBarsLive)
{
    // Four snapshots follow one session: just opened, after the import, after the bar moved and
    // after the reset. The expected values are computed afterwards from the stored record with the
    // editor's own logic functions.
    Shown opened, imported, moved, reset;
    std::string title, importCaption, chosenName;
    int rows = 0;
    Driver user([&] {
        HWND editor = Need(WaitForWindow(L"TFenPTrU2"), "the editor did not open");
        title = WindowTextUtf8(editor);
        importCaption = Text(editor, "Import");
        opened = Read(editor);
        HWND selector = OpenSelector(editor, "Import", databaseW);
        HWND list = ControlOf(selector, Selector, "DBGrid2");
        rows = ListRows(list);
        chosenName = ListCell(list, 1, 0);
        // F1 is posted to the list while the selector is open, so that the request carries the
        // selector's topic. The editor gets its own F1 later, and each topic must be counted once.
        PostMessageW(list, WM_KEYDOWN, VK_F1, 1);
        ChooseListRow(list, 1);
        PushButton(ControlOf(selector, Selector, "Valider"));
        Need(WaitUntilGone(selector) ? editor : nullptr, "the selector did not close after Valider");
        imported = Read(editor);
        // Page Down on the DN bar: ten steps to the right, the handler runs in between.
        PressKey(ControlOf(editor, Editor, "DNTckB"), VK_NEXT);
        moved = Read(editor);
        ClickButton(ControlOf(editor, Editor, "Reinit"));
        reset = Read(editor);
        PostMessageW(ControlOf(editor, Editor, "Quitter"), WM_KEYDOWN, VK_F1, 1);
        PushButton(ControlOf(editor, Editor, "Quitter"));
        Need(WaitUntilGone(editor) ? editor : nullptr, "the editor did not close after Quitter");
    });
    TFenPTrU2 window;
    // This blocks in the window's message loop until the driver closes the editor, so the driver
    // has to be started first.
    window.ShowModal(main.window);
    // Joining makes sure that the driver has finished writing the snapshots before they are read.
    user.Join();

    EXPECT_EQ(title, platform::ToUtf8(ChargeTexte(EditorTitleText)));
    EXPECT_EQ(importCaption, platform::ToUtf8(ChargeTexte(2)));
    // Opened: every value 0, every result invalid.
    EXPECT_EQ(opened.dn, platform::ToUtf8(ValueText(0.0)));
    EXPECT_EQ(opened.barBetaF, 0);
    EXPECT_EQ(opened.betaFTitle, Red);

    // List rows count from 0 and records from 1, so row 1 chosen above is record 2.
    const EditorValues values = StoredValues(database, 2);
    EXPECT_EQ(rows, 10);
    EXPECT_EQ(imported.composant, chosenName);
    EXPECT_EQ(imported.dn, platform::ToUtf8(ValueText(values[iDN])));
    const EditorResults results = ComputeResults(values);
    // The white title and the bar positions below only make sense for a valid result, so an
    // invalid one ends the test here.
    ASSERT_TRUE(results.BetaFValid);
    EXPECT_EQ(imported.betaFTitle, White);
    EXPECT_EQ(imported.barBetaF, PositionBetaF(results.BetaF));
    EXPECT_EQ(imported.barBetaR, PositionBetaR(results.BetaR));
    EXPECT_EQ(imported.barIS0, PositionIS0(results.IS0));
    EXPECT_FALSE(imported.betaF.empty());

    EditorValues movedValues = values;
    // The bar rests at 50 after an import and Page Down adds ten, so the expected DN is the
    // imported value taken at position 60.
    movedValues[iDN] = SliderValue(values[iDN], 60);
    const EditorResults movedResults = ComputeResults(movedValues);
    EXPECT_EQ(moved.dnBar, 60);
    EXPECT_EQ(moved.dn, platform::ToUtf8(ValueText(movedValues[iDN])));
    EXPECT_EQ(moved.barBetaF, PositionBetaF(movedResults.BetaF));
    // A changed result text shows that moving the bar recomputed the results and did not only
    // rewrite the DN field.
    EXPECT_NE(moved.betaF, imported.betaF);

    // Reinit centres the bar again and brings back the imported value with its results.
    EXPECT_EQ(reset.dnBar, 50);
    EXPECT_EQ(reset.dn, imported.dn);
    EXPECT_EQ(reset.betaF, imported.betaF);
    EXPECT_EQ(HelpRequests(host.window, EditorHelpTopic), 1);
    EXPECT_EQ(HelpRequests(host.window, SelectorHelpTopic), 1);
    EXPECT_TRUE(IsWindowEnabled(main.window));
}

TEST_F(Win32Editor, QuittingWithEditedValuesAsksAndCancelKeepsTheEditor)
{
    bool openAfterCancel = false;
    Driver user([&] {
        HWND editor = Need(WaitForWindow(L"TFenPTrU2"), "the editor did not open");
        Import(editor, databaseW, 0);
        // A single step of one bar is enough to make the values count as edited.
        PressKey(ControlOf(editor, Editor, "WBTckB"), VK_RIGHT);
        PushButton(ControlOf(editor, Editor, "Quitter"));
        AnswerMessageBox(Need(WaitForWindow(L"#32770", editor), "no question before dropping the values"), IDCANCEL);
        // Gives an editor that wrongly took the cancel as a yes time to disappear before it is
        // looked at.
        Sleep(100);
        openAfterCancel = IsWindowVisible(editor) != FALSE;
        PushButton(ControlOf(editor, Editor, "Quitter"));
        AnswerMessageBox(Need(WaitForWindow(L"#32770", editor), "no question the second time"), IDOK);
        Need(WaitUntilGone(editor) ? editor : nullptr, "the editor did not close after the discard");
    });
    TFenPTrU2 window;
    window.ShowModal(main.window);
    user.Join();
    EXPECT_TRUE(openAfterCancel);
}

TEST_F(Win32Editor, ExportNamesTheRecordAndWritesOnlyAfterTheYes)
{
    // The whole file is kept as bytes, so that any write at all after a declined confirmation
    // shows up.
    const std::string before = FileBytes(database);
    std::string question, afterCancel;
    std::wstring dialogFolder;
    bool newRecordShown = false;
    Driver user([&] {
        HWND editor = Need(WaitForWindow(L"TFenPTrU2"), "the editor did not open");
        Import(editor, databaseW, 0);
        // The record must differ from the stored one, otherwise the export could not be told from
        // a plain copy of record 1.
        PressKey(ControlOf(editor, Editor, "DNTckB"), VK_NEXT);
        HWND selector = OpenSelector(editor, "Exporter", databaseW, &dialogFolder);
        newRecordShown = IsWindowVisible(ControlOf(selector, Selector, "AjouterNouveau")) != FALSE;
        ChooseListRow(ControlOf(selector, Selector, "DBGrid2"), 3);
        PushButton(ControlOf(selector, Selector, "Valider"));
        HWND ask = Need(WaitForWindow(L"#32770", selector), "no confirmation before the export");
        // The question's text is in the message box's static control, whose identifier is 0xFFFF.
        question = WindowTextUtf8(GetDlgItem(ask, 0xFFFF));
        AnswerMessageBox(ask, IDCANCEL);
        // The first confirmation must be gone before the second is searched for, since both have
        // the same class and owner.
        Need(WaitUntilGone(ask) ? selector : nullptr, "the confirmation stayed");
        // Read while the selector is still open and before the second Valider, so it shows the
        // effect of the cancel alone.
        afterCancel = FileBytes(database);
        PushButton(ControlOf(selector, Selector, "Valider"));
        AnswerMessageBox(Need(WaitForWindow(L"#32770", selector), "no confirmation the second time"), IDOK);
        Need(WaitUntilGone(selector) ? editor : nullptr, "the selector did not close after the export");
        // Exported: the values are saved, Quitter asks nothing.
        PushButton(ControlOf(editor, Editor, "Quitter"));
        Need(WaitUntilGone(editor) ? editor : nullptr, "the editor did not close");
    });
    TFenPTrU2 window;
    window.ShowModal(main.window);
    user.Join();
    EXPECT_TRUE(newRecordShown);
    // The dialog opened in the folder of the database the import picked.
    EXPECT_EQ(_wcsicmp(dialogFolder.c_str(), databaseW.substr(0, databaseW.find_last_of(L"/\\")).c_str()), 0)
        << WideToUtf8(dialogFolder) << " for " << database;
    // Row 3 of the list is record 4, and the question has to name it by the record's number.
    EXPECT_NE(question.find("Replace record 4"), std::string::npos) << question;
    EXPECT_EQ(afterCancel, before) << "a declined export wrote the file";
    // The import took row 0, which is record 1, and DN went from 50 to 60. Record 1 was not the
    // target, so it can still be read for the expected values. WB was not touched and must arrive
    // in record 4 unchanged.
    EditorValues expected = StoredValues(database, 1);
    expected[iDN] = SliderValue(expected[iDN], 60);
    const EditorValues written = StoredValues(database, 4);
    EXPECT_DOUBLE_EQ(written[iDN], expected[iDN]);
    EXPECT_DOUBLE_EQ(written[iWB], expected[iWB]);
}

TEST_F(Win32Editor, AnExportAddsTheValuesAsANewRecordUnderTheNameGiven)
{
    const int before = 10;  // the sample's records
    std::string proposal;
    Driver user([&] {
        HWND editor = Need(WaitForWindow(L"TFenPTrU2"), "the editor did not open");
        Import(editor, databaseW, 2);
        PressKey(ControlOf(editor, Editor, "LETckB"), VK_NEXT);
        HWND selector = OpenSelector(editor, "Exporter", databaseW);
        PushButton(ControlOf(selector, Selector, "AjouterNouveau"));
        HWND ask = Need(WaitForWindow(L"#32770", selector), "no question for the new name");
        HWND name = GetDlgItem(ask, 100);
        // The proposed name is read before the next line overwrites it.
        proposal = WindowTextUtf8(name);
        // The blanks on both sides are deliberate: the stored name is expected without them.
        SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"  Edited part  "));
        AnswerMessageBox(ask, IDOK);
        Need(WaitUntilGone(selector) ? editor : nullptr, "the selector did not close after adding");
        PushButton(ControlOf(editor, Editor, "Quitter"));
        Need(WaitUntilGone(editor) ? editor : nullptr, "the editor did not close");
    });
    TFenPTrU2 window;
    window.ShowModal(main.window);
    user.Join();
    DatabaseSession session(platform::FromUtf8(database));
    ASSERT_TRUE(session.Load(Erreur::ValiderLoadDB));
    // The new record goes to the end: ten records become eleven, and number 11 carries the name.
    EXPECT_EQ(session.Records(), before + 1);
    EXPECT_EQ(session.ReadText(before + 1, 1, Erreur::ValiderReadPChar).value_or(u""), u"Edited part");
    // This session is closed before StoredValues opens its own on the same file.
    session.Close(Erreur::ValiderCloseDB);
    // The last seven characters of the proposal are compared, the length of " edited".
    EXPECT_EQ(proposal.substr(proposal.size() - 7), " edited") << proposal;
    // Row 2 is record 3. Its LE at bar position 60 is what the new record must hold.
    EditorValues expected = StoredValues(database, 3);
    expected[iLE] = SliderValue(expected[iLE], 60);
    EXPECT_DOUBLE_EQ(StoredValues(database, before + 1)[iLE], expected[iLE]);
}

TEST_F(Win32Editor, LeavingTheSelectorByQuitterOrEscapeImportsNothing)
{
    std::string composantBefore, composantAfter;
    // Starts as true, the opposite of what is expected, so a driver that stops early cannot pass
    // the check.
    bool exportEnabled = true;
    int selectorsLeft = 0;
    Driver user([&] {
        HWND editor = Need(WaitForWindow(L"TFenPTrU2"), "the editor did not open");
        composantBefore = Text(editor, "Composant");
        HWND selector = OpenSelector(editor, "Import", databaseW);
        // A row is selected before leaving, so the test shows that a selection without Valider has
        // no effect.
        ChooseListRow(ControlOf(selector, Selector, "DBGrid2"), 4);
        PushButton(ControlOf(selector, Selector, "Quitter"));
        // Each wait that succeeds adds 1, so 2 means that both ways of leaving closed the
        // selector.
        selectorsLeft += WaitUntilGone(selector);
        selector = OpenSelector(editor, "Import", databaseW);
        ChooseListRow(ControlOf(selector, Selector, "DBGrid2"), 5);
        PostMessageW(ControlOf(selector, Selector, "DBGrid2"), WM_KEYDOWN, VK_ESCAPE, 1);
        selectorsLeft += WaitUntilGone(selector);
        composantAfter = Text(editor, "Composant");
        exportEnabled = IsWindowEnabled(ControlOf(editor, Editor, "Exporter")) != FALSE;
        // No value was imported or edited, so the editor is expected to close without a question.
        PushButton(ControlOf(editor, Editor, "Quitter"));
        Need(WaitUntilGone(editor) ? editor : nullptr, "the editor did not close");
    });
    TFenPTrU2 window;
    window.ShowModal(main.window);
    user.Join();
    EXPECT_EQ(selectorsLeft, 2);
    EXPECT_EQ(composantAfter, composantBefore);
    EXPECT_FALSE(exportEnabled);
    // With nothing imported, leaving marks the session as abandoned and the edited values are
    // still all zero.
    EXPECT_TRUE(State().Abandon);
    EXPECT_EQ(State().ParEd, EditorValues{});
}
