/*
 * Connects the controls of the Win32 editor window to the steps of the editor session. A bar move
 * re-reads all bar positions, turns them into working values, shows these and recomputes the three
 * results. Values and references belong to the session, so the window only displays them and asks
 * for changes. Import and export share one path: choose a file, call BeginChoice with the mode,
 * run the selector modally, then look at State().Abandon before going on.
 */
#include "editor/win32/UtilTrU2.h"

#include <commdlg.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "editor/SelectorSession.h"
#include "editor/ValueHints.h"
#include "editor/win32/UtilTrU3.h"
#include "plugin/ExportGuard.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "widgets/win32/TestBenchOpener.h"

namespace qimtra {

namespace {

constexpr COLORREF Grey = RGB(0xC0, 0xC0, 0xC0), White = RGB(0xFF, 0xFF, 0xFF), Red = RGB(0xFF, 0, 0),
                   Yellow = RGB(0xFF, 0xFF, 0);

}  // namespace

TFenPTrU2::TFenPTrU2() : FormWindow("TFenPTrU2") {}

void TFenPTrU2::FormCreate()
{
    StartEditor();
    for (int k = 0; k < WorkingValueCount; ++k) {
        const EditorRow& row = EditorRows[k];
        SetText(row.unit, ParEdUnit(k));
        // Enabled but read-only: the values stay legible on their grey.
        Enable(row.edit, true);
        SetBackground(row.edit, Grey);
    }
    SetBackground("Composant", Yellow);
    for (const ResultRow& result : ResultRows) {
        SetBackground(result.title, White);
        SetBackground(result.value, White);
    }
}

void TFenPTrU2::FormShow()
{
    GuardExport(u"TFenPTrU2.FormActivate", [&] {
        SetTitle(ChargeTexte(EditorTitleText));
        for (const LocalizedCaption& caption : EditorCaptions)
            SetLocalText(caption.control, caption.text);
        // The fitting comes after the captions, since it depends on the localized texts.
        FitLabel("Composant", ComposantLimit);
        FitButtons();
        ReinitEd();
    });
}

// Buttons are told apart by their layout names; a control not listed here is ignored.
void TFenPTrU2::Click(const ControlLayout& control)
{
    if (Is(control, "Import"))
        ImportClick();
    else if (Is(control, "Exporter"))
        ExporterClick();
    else if (Is(control, "Donnee"))
        DonneeClick();
    else if (Is(control, "Reinit"))
        ReinitClick();
    else if (Is(control, "Tester"))
        TesterClick();
    else if (Is(control, "Quitter"))
        QuitterClick();
}

void TFenPTrU2::TrackBarMoved(const ControlLayout&)
{
    // Which bar moved does not matter, because CurseurEd reads them all.
    GuardExport(u"TFenPTrU2.DNTckBChange", [&] { CurseurEd(); });
}

std::array<int, WorkingValueCount> TFenPTrU2::BarPositions() const
{
    std::array<int, WorkingValueCount> positions{};
    for (int k = 0; k < WorkingValueCount; ++k)
        positions[k] = TrackBarPosition(EditorRows[k].bar);
    return positions;
}

void TFenPTrU2::ShowValues()
{
    const std::array<std::u16string, WorkingValueCount> texts = WorkingValueTexts();
    for (int k = 0; k < WorkingValueCount; ++k)
        SetText(EditorRows[k].edit, texts[k]);
}

void TFenPTrU2::CalParEd()
{
    // The qualifier selects the session's function; the bare name would find this member instead.
    const EditorResultsShown shown = qimtra::CalParEd();
    for (int r = 0; r < 3; ++r) {
        red_[r] = shown.red[r];
        SetBackground(ResultRows[r].title, shown.red[r] ? Red : White);
        SetBackground(ResultRows[r].value, shown.red[r] ? Red : White);
        // Colours follow every calculation, but without formatted results the numbers and bars
        // keep what they showed last.
        if (shown.formatted) {
            SetText(ResultRows[r].value, shown.texts[r]);
            SetProgress(ResultRows[r].bar, shown.bars[r]);
        }
    }
}

void TFenPTrU2::CurseurEd()
{
    // The values must be taken from the bars first, since both the texts and the results are made
    // from them.
    ValuesFromBars(BarPositions());
    ShowValues();
    CalParEd();
}

void TFenPTrU2::CentreBars()
{
    // Each bar that moves recomputes everything, as a move by the user does.
    for (int k : ResetOrder) {
        const char* bar = EditorRows[k].bar;
        // Bars already centred are skipped, so with all of them centred nothing is recomputed
        // here. Until the last one is set, the values still reflect the bars that are off centre.
        if (TrackBarPosition(bar) != CentrePosition) {
            SetTrackBarPosition(bar, CentrePosition);
            CurseurEd();
        }
    }
}

void TFenPTrU2::ReinitEd()
{
    RestoreReferences();
    // Shown and calculated here as well, because CentreBars does nothing when no bar has to move.
    ShowValues();
    CalParEd();
    CentreBars();
}

std::optional<std::u16string> TFenPTrU2::ChooseFile()
{
    // The proposal carries the folder: the system would otherwise prefer the
    // folder the user picked last over lpstrInitialDir.
    const std::wstring folder = Wide(DatabaseFolder());
    // The buffer starts zero-filled because copy() writes no terminator; limiting the copy to size
    // - 1 keeps the last zero in place.
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring proposal = folder.empty() ? L"DBTrans.xml" : folder + L"\\DBTrans.xml";
    proposal.copy(file.data(), std::min(proposal.size(), file.size() - 1));
    const std::wstring title = LocalTextW(FileDialogTitleText);
    const std::wstring pattern = Wide(DatabaseFilePattern);
    // The dialog expects pairs of label and pattern, each ended by a null, with one more null
    // after the last pair. The string's own terminator supplies that final one.
    std::wstring filter = L"xml (" + pattern + L")";
    filter.push_back(L'\0');
    filter += pattern;
    filter.push_back(L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Handle();
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder.c_str();
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = L"xml";
    // Export uses this dialog too, so it can only go to a file that already exists.
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // The call also returns zero when the dialog fails, which is treated like a cancel.
    if (!GetOpenFileNameW(&dialog) || file[0] == L'\0')
        return std::nullopt;
    return Narrow(file.data());
}

void TFenPTrU2::ImportClick()
{
    GuardExport(u"TFenPTrU2.ImportClick", [&] {
        const std::optional<std::u16string> file = ChooseFile();
        if (!file)
            return;
        // The mode is set before the selector exists: false for an import, true for an export.
        BeginChoice(false);
        {
            TFenPTrU3 selector(*file);
            selector.ShowModal(Handle());
        }
        const ModuleState& state = State();
        // After an abandoned choice the name, values and results on screen stay as they are.
        if (state.Abandon)
            return;
        // Tester is enabled only if a test bench opener is installed; the other listed controls
        // are enabled by any accepted import.
        for (const char* name : ImportEnables)
            Enable(name, std::string_view(name) != "Tester" || InstalledTestBenchOpener() != nullptr);
        SetText("Composant", state.NomTr);
        FitLabel("Composant", ComposantLimit);
        ShowValues();
        CalParEd();
        ImportAccepted();
    });
}

void TFenPTrU2::ExporterClick()
{
    GuardExport(u"TFenPTrU2.ExporterClick", [&] {
        // A transistor with an invalid derived value is never written.
        if (!ExportAllowed())
            return;
        const std::optional<std::u16string> file = ChooseFile();
        if (!file)
            return;
        BeginChoice(true);
        {
            TFenPTrU3 selector(*file);
            selector.ShowModal(Handle());
        }
        if (!State().Abandon)
            ExportAccepted();
    });
}

void TFenPTrU2::DonneeClick()
{
    GuardExport(u"TFenPTrU2.DonneeClick", [&] {
        // The references must be replaced before the bars are centred. In the other order,
        // centring would recompute the values from the old references and lose the user's changes.
        TakeValuesAsReferences();
        CentreBars();
    });
}

void TFenPTrU2::ReinitClick()
{
    GuardExport(u"TFenPTrU2.ReinitClick", [&] { ReinitEd(); });
}

void TFenPTrU2::TesterClick()
{
    GuardExport(u"TFenPTrU2.TesterClick", [&] {
        // Without an installed opener the click does nothing.
        if (TestBenchOpener* open = InstalledTestBenchOpener())
            open(Handle());
    });
}

void TFenPTrU2::QuitterClick()
{
    GuardExport(u"TFenPTrU2.QuitterClick", [&] { RequestClose(); });
}

bool TFenPTrU2::CanClose()
{
    return GuardExport(u"TFenPTrU2.reject", false, [&] {
        // Unchanged values close the window without a question.
        if (!EditorChanged())
            return true;
        const std::wstring title = LocalTextW(EditorTitleText);
        // Cancel is the default button, and any answer but OK, including a failed message box,
        // keeps the window open.
        return MessageBoxW(Handle(), Wide(DiscardQuestionText).c_str(), title.c_str(),
                           MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK;
    });
}

}  // namespace qimtra
