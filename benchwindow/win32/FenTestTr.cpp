/*
 * Shows the bench window, starts and stops the measurement thread, draws what it delivers and
 * exports the two charts. The Afficher button holds the state: pressed, AfficherClick reads the
 * edits, applies them to the bench state and starts TCalMesure; released, it asks the thread to
 * stop. Results come back as sent messages, which Message hands to AnswerSynchronized, so
 * TracePoint, TraceHyperbole, EnvoiTexte and FinMesure run in the window's thread while the worker
 * waits. The circuit and settings in BenchState are shared with the worker, so they are changed or
 * released just when Measuring is false.
 */
#include "benchwindow/win32/FenTestTr.h"

#include <commdlg.h>

#include <cwctype>
#include <iterator>

#include "benchwindow/win32/BenchImage.h"
#include "platform/OutputFile.h"
#include "platform/Text.h"
#include "plugin/ExportGuard.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "testbench/BenchForm.h"
#include "testbench/BenchPicture.h"
#include "testbench/Sweep.h"
#include "testbench/TestBench.h"
#include "widgets/win32/TestBenchOpener.h"

namespace qimtra {

namespace {

// Set by the constructor; the destructor clears it if it still points to the window being
// destroyed.
TFenTestTr* openWindow = nullptr;

constexpr const char* Edits[] = {"IncIb", "IbMax", "Vce", "Tempera", "IcMx", "VceMx"};
constexpr COLORREF EditGrey = RGB(0xA0, 0xA0, 0xA4);
constexpr int NoteHeight = 18;

HINSTANCE ThisModule()
{
    // Looks the module up by an address inside it, which gives this library's handle even when
    // another program has loaded it. The reference count is left unchanged, so no FreeLibrary is
    // owed.
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// The picture a chart control shows, as pixels.
platform::BitmapImage PixelsOf(HWND chart)
{
    platform::BitmapImage pixels;
    platform::ReadBitmap(reinterpret_cast<HBITMAP>(SendMessageW(chart, STM_GETIMAGE, IMAGE_BITMAP, 0)), &pixels);
    return pixels;
}

bool EndsWithBmp(const std::u16string& file)
{
    // For a shorter name size() - 4 would wrap round to a huge offset and substr would throw.
    // "Curve.BMP" gives ".BMP", lowered to ".bmp", and counts as BMP.
    if (file.size() < 4)
        return false;
    std::u16string end = file.substr(file.size() - 4);
    for (char16_t& c : end)
        c = static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
    return end == u".bmp";
}

}  // namespace

TFenTestTr* TFenTestTr::Open() { return openWindow; }

TFenTestTr::TFenTestTr() : FormWindow("TFenTestTr") { openWindow = this; }

TFenTestTr::~TFenTestTr()
{
    // A thread still running is stopped and waited for; the calls it is
    // waiting on are let through without touching the window.
    if (thread_ != nullptr) {
        // Both flags are set before the wait, so a call already on its way is skipped in
        // Synchronize and the sweep ends at its next check.
        control_->detached.store(true);
        control_->stop.store(true);
        // The worker may be blocked in SendMessageW to this very thread, so waiting on its handle
        // alone could hang for ever. WAIT_OBJECT_0 + 1 means that a sent message has arrived; the
        // loop ends when the thread does.
        while (MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
            MSG msg;
            // Peeking lets the system deliver the pending sent messages, which frees the worker;
            // posted messages stay in the queue.
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        // The worker has ended by now, so the circuit it measured on can be released next.
        CloseHandle(thread_);
    }
    // FormClose: the test circuit goes with the window.
    GuardExport(u"TFenTestTr.FormClose", [&] { ReleaseTestCircuit(BenchState()); });
    HourglassCursor(false);
    if (openWindow == this)
        openWindow = nullptr;
}

void TFenTestTr::FormCreate()
{
    const HINSTANCE module = ThisModule();
    RegisterBenchImage(module);
    // The two pictures are controls of their own over the layout's places.
    for (const char* name : {"HautTra", "BasTra"}) {
        const ControlLayout* place = Layout().Find(name);
        // A control already made under this name goes first, because the chart takes over its id
        // and GetDlgItem must find the chart.
        if (HWND made = Control(name))
            DestroyWindow(made);
        CreateWindowExW(0, BenchImageClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, place->x, place->y, place->width,
                        place->height, Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(Layout().ControlId(name))),
                        module, nullptr);
    }
    // BasTra lies above HautTra and covers its lower left corner.
    SetWindowPos(GetDlgItem(Handle(), Layout().ControlId("BasTra")), HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (const char* edit : Edits)
        SetBackground(edit, EditGrey);
    // Tab goes through the edits in the design's order (the dialog keys follow the controls' z-order).
    const char* const tabOrder[] = {"IncIb", "Tempera", "VceMx", "IcMx", "Vce", "IbMax"};
    // Each edit is placed right behind the one before it: Tempera behind IncIb, then VceMx behind
    // Tempera, and so on to IbMax. Starting at 1 leaves IncIb where it is as the anchor.
    for (size_t k = 1; k < std::size(tabOrder); ++k)
        SetWindowPos(Control(tabOrder[k]), Control(tabOrder[k - 1]), 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // A line below the layout for what a start refused or an export wrote.
    RECT frame{0, 0, Layout().width, Layout().height + NoteHeight};
    // The wanted size is that of the client area; for a layout 300 high it is 318.
    // AdjustWindowRectEx adds the borders and title and may make left and top negative, hence the
    // differences below.
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE));
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    SetWindowPos(Handle(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    note_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 4, Layout().height,
                            Layout().width - 8, NoteHeight - 2, Handle(), nullptr, module, nullptr);
    // A bare STATIC control starts with the system font, so it borrows the one of Label1.
    SendMessageW(note_, WM_SETFONT, SendMessageW(Control("Label1"), WM_GETFONT, 0, 0), FALSE);
    ReloadPictures();
}

HWND TFenTestTr::HautTra() const { return GetDlgItem(Handle(), Layout().ControlId("HautTra")); }

HWND TFenTestTr::BasTra() const { return GetDlgItem(Handle(), Layout().ControlId("BasTra")); }

// Reloading erases the curves drawn so far, so AfficherClick and FormActivate do it only when no
// measurement runs.
void TFenTestTr::ReloadPictures()
{
    LoadPicture(HautTra(), "HAUTRA");
    LoadPicture(BasTra(), "BASTRA");
}

LRESULT TFenTestTr::Message(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // Cases that return directly count as handled; WM_ACTIVATE resets the flag after its own work,
    // and the rest is left to FormWindow to decide.
    handled = true;
    if (AnswerSynchronized(msg, lParam))
        return 0;
    switch (msg) {
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            FormActivate();
        handled = false;
        return 0;
    case BenchImageMouseMove:
        // Moves over BasTra are ignored. The casts to short keep the sign of a coordinate: 0xFFFF
        // becomes -1, not 65535.
        if (static_cast<int>(wParam) == Layout().ControlId("HautTra"))
            HautTraMouseMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 0;
    case WM_SETCURSOR:
        if (hourglass_) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            // TRUE ends the processing of the message; otherwise the default handling would set
            // the control's own cursor over the hourglass.
            return TRUE;
        }
        break;
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == note_) {
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0xB0, 0, 0));
            // The text is drawn without a background of its own, so the white brush returned below
            // shows through.
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
        }
        break;
    default:
        break;
    }
    return FormWindow::Message(msg, wParam, lParam, handled);
}

void TFenTestTr::Click(const ControlLayout& control)
{
    if (Is(control, "Afficher"))
        AfficherClick();
    else if (Is(control, "ExportChart"))
        ExportChartClick();
}

bool TFenTestTr::AfficherDown() const
{
    return SendMessageW(Control("Afficher"), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TFenTestTr::SetAfficher(bool down)
{
    // BM_SETCHECK sends no click notification, so setting the button from code does not start or
    // stop anything by itself.
    SendMessageW(Control("Afficher"), BM_SETCHECK, down ? BST_CHECKED : BST_UNCHECKED, 0);
}

// A zero timeout asks without waiting. The handle stays open after the thread has ended, so a
// non-null thread_ alone does not mean that it runs.
bool TFenTestTr::Measuring() const { return thread_ != nullptr && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT; }

void TFenTestTr::FormActivate()
{
    GuardExport(u"TFenTestTr.FormActivate", [&] {
        // While a measurement runs its circuit and settings stay as they are.
        if (Measuring())
            return;
        ReloadPictures();
        const BenchActivation shown = ActivateBench();
        SetTitle(shown.caption);
        SetText("Afficher", shown.Afficher);
        SetText("Label1", shown.Label1);
        SetText("Label2", shown.Label2);
        SetText("LVce", shown.LVce);
        // Without edits to show, just the caption, the button and the labels above are set; the
        // edits keep their text.
        if (!shown.edits)
            return;
        SetText("Vce", shown.edits->Vce);
        SetText("Tempera", shown.edits->Tempera);
        SetText("IcMx", shown.edits->IcMx);
        SetText("IbMax", shown.edits->IbMax);
        SetText("IncIb", shown.edits->IncIb);
        SetText("VceMx", shown.edits->VceMx);
        SetText("LUA", shown.LUA);
        SetText("LUB", shown.LUB);
        SetText("PMax", shown.PMax);
    });
}

std::optional<BenchSettings> TFenTestTr::ReadTypedSettings()
{
    const BenchEditTexts typed{Text("IncIb"), Text("IbMax"), Text("Vce"), Text("Tempera"), Text("IcMx"), Text("VceMx")};
    std::u16string refusal;
    std::optional<BenchSettings> settings = TypedSettings(typed, &refusal);
    if (!refusal.empty())
        ShowNote(refusal);
    return settings;
}

void TFenTestTr::ShowNote(std::u16string_view text) { SetWindowTextW(note_, Wide(text).c_str()); }

void TFenTestTr::AfficherClick()
{
    GuardExport(u"TFenTestTr.AfficherClick", [&] {
        if (!AfficherDown()) {
            // This only asks: the thread goes on to its next check and reports through FinMesure,
            // so Measuring can stay true for a while.
            if (control_ != nullptr)
                control_->stop.store(true);
            HourglassCursor(false);
            return;
        }
        // A thread that was asked to stop may still be ending.
        if (Measuring()) {
            // The click is undone rather than queued; the user presses again once the old thread
            // has ended.
            SetAfficher(false);
            return;
        }
        // A refused setting leaves the charts as they are.
        const std::optional<BenchSettings> typed = ReadTypedSettings();
        if (!typed) {
            SetAfficher(false);
            return;
        }
        ShowNote(u"");
        ReloadPictures();
        // Must come before Start, since the worker reads the bench state from its first step.
        ApplySettings(BenchState(), *typed);
        // That thread has ended, as Measuring was false above, but its handle was kept open until
        // now.
        if (thread_ != nullptr)
            CloseHandle(thread_);
        HourglassCursor(true);
        // Each run gets fresh flags, so a stop asked of the last run cannot end this one. The
        // worker holds its own share of the block.
        control_ = std::make_shared<MeasureControl>();
        const ModuleState& state = State();
        thread_ = TCalMesure::Start(Handle(), this, state.libraryTable, state.parameterBlock, control_);
        // With thread_ null, Measuring is false and the destructor has nothing to wait for, so
        // just the button and cursor need setting back.
        if (thread_ == nullptr) {
            ReportFault(u"TFenTestTr.AfficherClick", "the measurement thread could not be started");
            SetAfficher(false);
            HourglassCursor(false);
        }
    });
}

void TFenTestTr::ExportChartClick()
{
    GuardExport(u"TFenTestTr.ExportChartClick", [&] {
        std::wstring file = Wide(State().NomTr) + L".png";
        // The dialog writes the chosen path into this buffer, 260 * 4 = 1040 characters long; the
        // zeros after the suggested name end it.
        file.resize(MAX_PATH * 4, L'\0');
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = Handle();
        // Pairs of label and pattern, each ended by a zero; the literal's own terminator supplies
        // the second zero that closes the list.
        dialog.lpstrFilter = L"PNG picture (*.png)\0*.png\0BMP picture (*.bmp)\0*.bmp\0";
        dialog.lpstrFile = file.data();
        dialog.nMaxFile = static_cast<DWORD>(file.size());
        dialog.lpstrTitle = L"Export chart";
        dialog.lpstrDefExt = L"png";
        dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
        // The charts as they stand now: the window's activation after the
        // dialog closes loads the empty charts again.
        const platform::BitmapImage charts = ChartsPicture(PixelsOf(HautTra()), PixelsOf(BasTra()));
        if (!GetSaveFileNameW(&dialog))
            return;
        // Cuts the padding off, as the zeros would otherwise stay part of the name and hide its
        // ending from EndsWithBmp.
        file.resize(std::wcslen(file.c_str()));
        WriteCharts(Narrow(file), charts);
    });
}

bool TFenTestTr::ExportChart(const std::u16string& file)
{
    return WriteCharts(file, ChartsPicture(PixelsOf(HautTra()), PixelsOf(BasTra())));
}

bool TFenTestTr::WriteCharts(const std::u16string& file, const platform::BitmapImage& charts)
{
    return GuardExport(u"TFenTestTr.ExportChart", false, [&] {
        const bool bmp = EndsWithBmp(file);
        const std::string bytes = bmp ? platform::EncodeBmp(charts) : platform::EncodePng(charts);
        std::string why;
        // Empty bytes count as a failure and the file is then not touched; why stays empty in that
        // case, so the reason reads "no charts".
        if (bytes.empty() || !platform::WriteWholeFile(platform::ToUtf8(file), bytes, &why)) {
            const std::u16string reason = u"Export chart: " + platform::FromUtf8(why.empty() ? "no charts" : why);
            EnvoiErreur(std::u16string(ErrorPrefix) + reason);
            ShowNote(reason);
            return false;
        }
        ShowNote(std::u16string(u"Export chart: the two charts as shown, as a ") + (bmp ? u"BMP" : u"PNG") +
                 u" picture (the curve-tracer figure needs Qt, which this build does not have)");
        return true;
    });
}

void TFenTestTr::HautTraMouseMove(int x, int y)
{
    GuardExport(u"TFenTestTr.HautTraMouseMove", [&] {
        const PointerReadout readout = ReadPointer(x, y, BenchState().settings);
        // A value missing from the read-out leaves the label with its last text.
        if (readout.xVceIb)
            SetText("xVceIb", *readout.xVceIb);
        if (readout.yIc)
            SetText("yIc", *readout.yIc);
    });
}

// Testing the button is not enough: after FinMesure has released it, the thread may still be on
// its way out.
bool TFenTestTr::FormCloseQuery() { return !AfficherDown() && !Measuring(); }

void TFenTestTr::TracePoint(const PointTrace& point)
{
    GuardExport(u"TFenTestTr.TracePoint", [&] {
        BenchCanvas* upper = CanvasOf(HautTra());
        BenchCanvas* lower = CanvasOf(BasTra());
        // A point is drawn on both charts or on neither, as DrawPoint takes references to the two
        // canvases.
        if (upper != nullptr && lower != nullptr)
            DrawPoint(point, *upper, *lower);
    });
}

void TFenTestTr::TraceHyperbole(const std::vector<HyperbolePoint>& points)
{
    GuardExport(u"TFenTestTr.TraceHyperbole", [&] {
        if (BenchCanvas* upper = CanvasOf(HautTra()))
            DrawHyperbole(points, *upper);
    });
}

void TFenTestTr::EnvoiTexte(const std::u16string& s1)
{
    GuardExport(u"TFenTestTr.EnvoiTexte", [&] { SendInformation(s1); });
}

void TFenTestTr::FinMesure()
{
    GuardExport(u"TFenTestTr.FinMesure", [&] {
        SendInformation(CurrentDate() + u" " + std::u16string(ChargeTexte(57)));
        // The worker is still waiting in its send here, so Measuring remains true until it has
        // returned and ended. The handle is closed by the next start or by the destructor.
        SetAfficher(false);
        HourglassCursor(false);
    });
}

void TFenTestTr::HourglassCursor(bool on)
{
    // With no change the cursor is left alone, so a repeated call does not replace one that a
    // control has set.
    if (on == hourglass_)
        return;
    hourglass_ = on;
    // The cursor changes now, not only at the next move.
    SetCursor(LoadCursorW(nullptr, on ? IDC_WAIT : IDC_ARROW));
}

void ShowTestBench(HWND owner)
{
    // The window lives for this call; its destructor then stops any thread left and releases the
    // circuit.
    TFenTestTr window;
    window.ShowModal(owner);
}

namespace {

// The editor's Tester opens this window once it is part of the build.
const bool openerInstalled = [] {
    // Runs while the module's static objects are set up; the constant exists just to have the
    // initializer called.
    SetTestBenchOpener(&ShowTestBench);
    return true;
}();

}  // namespace

}  // namespace qimtra
