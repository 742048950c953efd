/*
 * Shows the records of one database in a two-column list and turns the user's choice into an
 * import, a confirmed replacement or a new record. Opening the form fills the list, measures it
 * and sizes the window; every resize then places the list and the buttons anew. A newly selected
 * row goes straight to ChooseRow, so the buttons act on a choice already made. Success ends the
 * modal loop with 1 and Quitter ends it with 0, while a declined or failed step leaves the window
 * open. The export flag in the shared module state decides which of these steps are offered.
 */
#include "editor/win32/UtilTrU3.h"

#include <commctrl.h>

#include <algorithm>

#include "editor/RecordChoice.h"
#include "editor/SelectorLayout.h"
#include "plugin/ExportGuard.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "widgets/win32/TextQuestion.h"

namespace qimtra {

namespace {

Box BoxOf(const ControlLayout& c) { return {c.x, c.y, c.width, c.height}; }

// The columns are never narrower than designed.
constexpr int SmallestColumn = 64;

}  // namespace

TFenPTrU3::TFenPTrU3(std::u16string databaseFile) : FormWindow("TFenPTrU3"), databaseFile_(std::move(databaseFile))
{
    // Without a close box: it is left through its two buttons. It opens as
    // large as its texts need and may be made larger.
    closeBox_ = false;
    sizable_ = true;
}

void TFenPTrU3::FormShow()
{
    GuardExport(u"TFenPTrU3.FormShow", [&] {
        SetLocalText("Quitter", QuitterText);
        SetLocalText("Valider", ValiderText);
        // An export may also add the edited values as a record of their own, below the list.
        Show("AjouterNouveau", State().ModeExport);
        FitButtons();
        const std::optional<std::vector<SelectorRow>> rows = ListRecords(databaseFile_);
        // Without a listing the window still opens with its buttons: fitting it to 0 rows gives it
        // a size and places the controls.
        if (!rows) {
            FitToList(0);
            return;
        }
        // The list is filled first because FitToList measures the widths of its columns and the
        // height of its first row.
        FillList(*rows);
        FitToList(static_cast<int>(rows->size()));
    });
}

void TFenPTrU3::FillList(const std::vector<SelectorRow>& rows)
{
    HWND list = Control("DBGrid2");
    ListView_DeleteAllItems(list);
    // names_ is rebuilt along with the rows; AjouterNouveauClick checks a new name against it.
    names_.clear();
    for (size_t r = 0; r < rows.size(); ++r) {
        // LVITEMW wants a writable pointer, hence named strings rather than temporaries. The list
        // view keeps its own copy of the text, so they may go at the end of each turn.
        std::wstring name = Wide(rows[r][0]), text = Wide(rows[r][1]);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(r);
        item.pszText = name.data();
        ListView_InsertItem(list, &item);
        ListView_SetItemText(list, static_cast<int>(r), 1, text.data());
        names_.push_back(rows[r][0]);
    }
    // The first row shows chosen; the choice itself (record 1) was made by the listing.
    if (!rows.empty())
        ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The first call makes the list fit the column to its longest text; the second reads that
    // width back, adds 6 pixels and applies the floor. A measured 50 becomes 64, because 56 is
    // below SmallestColumn, and 100 becomes 106.
    for (int column = 0; column < 2; ++column) {
        ListView_SetColumnWidth(list, column, LVSCW_AUTOSIZE);
        ListView_SetColumnWidth(list, column, std::max(ListView_GetColumnWidth(list, column) + 6, SmallestColumn));
    }
}

void TFenPTrU3::FitToList(int rows)
{
    HWND list = Control("DBGrid2");
    // Starts at zero because the column widths are summed into it, and because the screen size
    // stays 0 when the work area cannot be read.
    SelectorMeasures m{};
    m.designedWidth = Layout().width;
    m.designedHeight = Layout().height;
    for (int column = 0; column < 2; ++column)
        m.columnsWidth += ListView_GetColumnWidth(list, column);
    m.frame = 2 * GetSystemMetrics(SM_CXEDGE);
    m.rows = rows;
    RECT item{};
    // An empty list has no row to measure, so the height is then 0, as it is when the measuring
    // fails.
    m.rowHeight = rows > 0 && ListView_GetItemRect(list, 0, &item, LVIR_BOUNDS) ? item.bottom - item.top : 0;
    m.scrollBarWidth = GetSystemMetrics(SM_CXVSCROLL);
    m.buttonHeight = Layout().Find("Valider")->height;
    m.exporting = State().ModeExport;
    RECT screen{};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0)) {
        m.screenWidth = screen.right - screen.left;
        m.screenHeight = screen.bottom - screen.top;
    }
    int width = 0, height = 0;
    FitSelector(m, &width, &height);
    // The frame around the client area, as the window's styles make it.
    RECT frame{0, 0, width, height};
    // FitSelector answers with a client size, while SetWindowPos takes an outer one. The rectangle
    // grows on both sides, so its left and top turn negative: 400 pixels with borders of 8 run
    // from -8 to 408, a width of 416.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(Handle(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(Handle(), GWL_EXSTYLE)));
    SetWindowPos(Handle(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The size really obtained is read back, as Windows may limit the one asked for. Resized is
    // called directly so that the controls are placed even when the size did not change and no
    // size message came.
    RECT client{};
    GetClientRect(Handle(), &client);
    Resized(client.right, client.bottom);
}

void TFenPTrU3::Resized(int width, int height)
{
    GuardExport(u"TFenPTrU3.resizeEvent", [&] {
        // The places follow from the client size and the designed button boxes, not from where the
        // controls are now, so repeated resizing does not add up errors.
        const SelectorPlaces places = PlaceSelector(width, height, State().ModeExport, BoxOf(*Layout().Find("Valider")),
                                                    BoxOf(*Layout().Find("Quitter")));
        for (auto [name, box] : {std::pair<const char*, Box>{"DBGrid2", places.grid}, {"Valider", places.valider},
                                 {"Quitter", places.quitter}, {"AjouterNouveau", places.ajouter}})
            Place(name, box.x, box.y, box.width, box.height);
    });
}

LRESULT TFenPTrU3::Notify(const ControlLayout& control, NMHDR* header)
{
    if (!Is(control, "DBGrid2") || header->code != LVN_ITEMCHANGED)
        return 0;
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // Only a row that turns selected counts. Moving from row 2 to row 5 also reports that row 2
    // lost its selection, and focus changes arrive with the same code; neither may change the
    // choice.
    if ((change->uNewState & LVIS_SELECTED) != 0 && (change->uOldState & LVIS_SELECTED) == 0)
        GuardExport(u"TFenPTrU3.DBGrid2SelectCell", [&] { ChooseRow(change->iItem); });
    return 0;
}

void TFenPTrU3::Click(const ControlLayout& control)
{
    if (Is(control, "Valider"))
        ValiderClick();
    else if (Is(control, "AjouterNouveau"))
        AjouterNouveauClick();
    else if (Is(control, "Quitter"))
        QuitterClick();
}

bool TFenPTrU3::ConfirmExport()
{
    // No question to ask counts as a refusal, so ValiderClick stops there and writes nothing.
    const std::optional<ExportQuestion> ask = AskBeforeExport(databaseFile_);
    if (!ask)
        return false;
    std::u16string text = ask->question;
    if (!ask->warning.empty())
        text += u"\n\n" + ask->warning;
    // Cancel is the default button, so that a hasty Enter does not replace a record. Any answer
    // but OK is a no.
    return MessageBoxW(Handle(), Wide(text).c_str(), Wide(Layout().title).c_str(),
                       MB_OKCANCEL | MB_DEFBUTTON2 | (ask->warning.empty() ? MB_ICONQUESTION : MB_ICONWARNING)) == IDOK;
}

void TFenPTrU3::ValiderClick()
{
    GuardExport(u"TFenPTrU3.ValiderClick", [&] {
        // An export names the record it replaces and waits for the user's yes.
        if (State().ModeExport && !ConfirmExport())
            return;
        if (ApplyChoice(databaseFile_))
            EndModal(1);
    });
}

void TFenPTrU3::AjouterNouveauClick()
{
    GuardExport(u"TFenPTrU3.AjouterNouveauClick", [&] {
        if (!State().ModeExport)
            return;
        // The loop ends when the user cancels or once a name is accepted. A refused name comes
        // back exactly as typed, not trimmed, so that it can be corrected. If AddNewRecord fails,
        // the selector stays open.
        std::u16string proposal = ProposedNewName();
        for (;;) {
            const std::optional<std::u16string> typed = AskForText(Handle(), NewRecordTitle, NewRecordPrompt, proposal);
            if (!typed)
                return;
            const std::u16string name = TrimmedName(*typed);
            const std::u16string refusal = NameRefusal(name, names_);
            if (refusal.empty()) {
                if (AddNewRecord(databaseFile_, name))
                    EndModal(1);
                return;
            }
            MessageBoxW(Handle(), Wide(refusal).c_str(), Wide(NewRecordTitle).c_str(), MB_OK | MB_ICONWARNING);
            proposal = *typed;
        }
    });
}

void TFenPTrU3::QuitterClick()
{
    GuardExport(u"TFenPTrU3.QuitterClick", [&] {
        AbandonChoice();
        EndModal(0);
    });
}

bool TFenPTrU3::CanClose()
{
    // Escape leaves as Quitter does.
    AbandonChoice();
    return true;
}

}  // namespace qimtra
