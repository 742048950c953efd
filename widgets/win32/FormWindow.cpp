#include "widgets/win32/FormWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "plugin/ExportGuard.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"

namespace qimtra {

namespace {

constexpr int FirstControlId = WindowLayout::FirstControlId;

HINSTANCE ThisModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

void InitCommonControlsOnce()
{
    static const bool done = [] {
        INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES |
                                                         ICC_STANDARD_CLASSES};
        return InitCommonControlsEx(&classes) != FALSE;
    }();
    (void)done;
}

// One window class per layout, named after it, registered on first use.
bool RegisterFormClass(const wchar_t* name, WNDPROC procedure)
{
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(ThisModule(), name, &existing))
        return true;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ThisModule();
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HFONT MakeFont(const std::wstring& family, int height)
{
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, family.c_str());
}

// The caption as it shows: "&" marks the next letter, "&&" is one "&".
std::u16string ShownCaption(std::u16string_view text)
{
    std::u16string shown;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == u'&' && k + 1 < text.size())
            ++k;
        shown += text[k];
    }
    return shown;
}

int WidthIn(HWND control, HFONT font, std::u16string_view text)
{
    const std::wstring wide = Wide(text);
    SIZE extent{};
    HDC context = GetDC(control);
    HGDIOBJ old = SelectObject(context, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32W(context, wide.c_str(), static_cast<int>(wide.size()), &extent);
    SelectObject(context, old);
    ReleaseDC(control, context);
    return extent.cx;
}

std::wstring WideName(const char* name) { return std::wstring(name, name + std::char_traits<char>::length(name)); }

// The system's class and styles of each kind of control.
struct ControlClass {
    const wchar_t* name;
    DWORD style, exStyle;
};

ControlClass ClassOf(const ControlLayout& c)
{
    switch (c.kind) {
    case ControlKind::Label:
        return {L"STATIC", static_cast<DWORD>(SS_NOPREFIX | (c.alignRight ? SS_RIGHT : SS_LEFT)), 0};
    case ControlKind::Edit:
        return {L"EDIT", static_cast<DWORD>(ES_AUTOHSCROLL | WS_TABSTOP | (c.readOnly ? ES_READONLY : 0)),
                WS_EX_CLIENTEDGE};
    case ControlKind::TrackBar:
        return {TRACKBAR_CLASSW,
                static_cast<DWORD>((c.vertical ? TBS_VERT : TBS_HORZ) | (c.ticks ? TBS_AUTOTICKS : TBS_NOTICKS) |
                                   WS_TABSTOP),
                0};
    case ControlKind::ProgressBar:
        return {PROGRESS_CLASSW, static_cast<DWORD>(c.vertical ? PBS_VERTICAL : 0), 0};
    case ControlKind::Button:
        return {L"BUTTON", static_cast<DWORD>((c.checkable ? BS_AUTOCHECKBOX | BS_PUSHLIKE : BS_PUSHBUTTON) | WS_TABSTOP),
                0};
    case ControlKind::Grid:
        return {WC_LISTVIEWW,
                static_cast<DWORD>(LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER | WS_TABSTOP),
                WS_EX_CLIENTEDGE};
    case ControlKind::Custom:
        break;
    }
    // A picture of the window's own: it draws it on WM_DRAWITEM; clicks notify.
    return {L"STATIC", SS_OWNERDRAW | SS_NOTIFY, 0};
}

}  // namespace

std::wstring Wide(std::u16string_view text)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

std::u16string Narrow(std::wstring_view text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

std::wstring LocalTextW(uint16_t index) { return Wide(ChargeTexte(index)); }

HWND OwnerOfWindows()
{
    HWND owner = State().ownerWindow;
    return owner != nullptr && IsWindow(owner) ? owner : nullptr;
}

FormWindow::FormWindow(std::string_view layoutName) : layout_(FindWindowLayout(layoutName))
{
    if (layout_ != nullptr)
        sizable_ = !layout_->fixedSize;
}

FormWindow::~FormWindow()
{
    if (window_ != nullptr)
        DestroyWindow(window_);
    for (auto& [control, fill] : backgrounds_)
        DeleteObject(fill.second);
    for (auto& [height, font] : smallerFonts_)
        DeleteObject(font);
    if (font_ != nullptr)
        DeleteObject(font_);
}

bool FormWindow::Create(HWND owner)
{
    if (window_ != nullptr)
        return true;
    if (layout_ == nullptr)
        return false;
    InitCommonControlsOnce();
    const std::wstring className = WideName(layout_->name);
    if (!RegisterFormClass(className.c_str(), &FormWindow::Procedure))
        return false;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN | (closeBox_ ? WS_SYSMENU : 0) |
                        (sizable_ ? WS_THICKFRAME | WS_MAXIMIZEBOX : 0);
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    RECT frame{0, 0, layout_->width, layout_->height};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // Centred over the owner when it shows, else on the screen's work area.
    RECT area{};
    if (owner == nullptr || !IsWindowVisible(owner) || !GetWindowRect(owner, &area))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int x = std::max<int>(area.left, (area.left + area.right - width) / 2);
    const int y = std::max<int>(area.top, (area.top + area.bottom - height) / 2);
    const std::wstring title = Wide(layout_->title);
    window_ = CreateWindowExW(exStyle, className.c_str(), title.c_str(), style, x, y, width, height, owner, nullptr,
                              ThisModule(), this);
    if (window_ == nullptr && owner != nullptr)  // an owner the system will not take: none
        window_ = CreateWindowExW(exStyle, className.c_str(), title.c_str(), style, x, y, width, height, nullptr,
                                  nullptr, ThisModule(), this);
    if (window_ == nullptr)
        return false;
    MakeControls();
    FormCreate();
    return true;
}

void FormWindow::MakeControls()
{
    HDC screen = GetDC(nullptr);
    pixelsPerInch_ = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    const int points = layout_->fontPoints > 0 ? layout_->fontPoints : 8;
    font_ = MakeFont(Wide(layout_->fontFamily), -MulDiv(points, pixelsPerInch_, 72));
    for (size_t k = 0; k < layout_->controls.size(); ++k) {
        const ControlLayout& c = layout_->controls[k];
        const ControlClass kind = ClassOf(c);
        DWORD style = WS_CHILD | kind.style | (c.visible ? WS_VISIBLE : 0) | (c.enabled ? 0 : WS_DISABLED);
        const std::wstring text = Wide(c.text);
        HWND child = CreateWindowExW(kind.exStyle, kind.name, text.c_str(), style, c.x, c.y, c.width, c.height,
                                     window_, reinterpret_cast<HMENU>(static_cast<intptr_t>(FirstControlId + k)),
                                     ThisModule(), nullptr);
        if (child == nullptr)
            continue;
        if (font_ != nullptr)
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        switch (c.kind) {
        case ControlKind::TrackBar:
            SendMessageW(child, TBM_SETRANGEMIN, FALSE, c.minimum);
            SendMessageW(child, TBM_SETRANGEMAX, FALSE, c.maximum);
            SendMessageW(child, TBM_SETPAGESIZE, 0, c.pageStep);
            if (c.ticks && c.tickInterval > 0)
                SendMessageW(child, TBM_SETTICFREQ, c.tickInterval, 0);
            SendMessageW(child, TBM_SETPOS, TRUE, c.value);
            break;
        case ControlKind::ProgressBar:
            SendMessageW(child, PBM_SETRANGE32, c.minimum, c.maximum);
            SendMessageW(child, PBM_SETPOS, c.value, 0);
            break;
        case ControlKind::Edit:
            SendMessageW(child, EM_SETLIMITTEXT, c.maxLength, 0);
            break;
        case ControlKind::Grid: {
            ListView_SetExtendedListViewStyle(child, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
            for (int column = 0; column < c.columns; ++column) {
                LVCOLUMNW header{};
                header.mask = LVCF_WIDTH;
                header.cx = 64;
                ListView_InsertColumn(child, column, &header);
            }
            break;
        }
        default:
            break;
        }
    }
}

intptr_t FormWindow::ShowModal(HWND owner)
{
    if (!Create(owner))
        return -1;
    HWND actualOwner = GetWindow(window_, GW_OWNER);
    const bool disableOwner = actualOwner != nullptr && IsWindowEnabled(actualOwner);
    FormShow();
    if (disableOwner)
        EnableWindow(actualOwner, FALSE);
    modal_ = true;
    done_ = false;
    result_ = 0;
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    SetForegroundWindow(window_);
    MSG msg;
    while (!done_ && IsWindow(window_)) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {  // WM_QUIT belongs to the loop outside: leave it there
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0)
            break;
        if (TakeKey(msg))
            continue;
        if (!IsDialogMessageW(window_, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    modal_ = false;
    // The owner is enabled before this window goes, so that it takes the activation back.
    if (disableOwner)
        EnableWindow(actualOwner, TRUE);
    if (window_ != nullptr) {
        HWND gone = window_;
        window_ = nullptr;
        DestroyWindow(gone);
    }
    if (disableOwner)
        SetActiveWindow(actualOwner);
    return result_;
}

void FormWindow::EndModal(intptr_t result)
{
    result_ = result;
    done_ = true;
    // Wakes the loop, which may be waiting in GetMessage.
    if (window_ != nullptr)
        PostMessageW(window_, WM_NULL, 0, 0);
}

void FormWindow::RequestClose()
{
    if (CanClose())
        EndModal(0);
}

bool FormWindow::TakeKey(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_F1)
        return false;
    if (msg.hwnd != window_ && !IsChild(window_, msg.hwnd))
        return false;
    Help();
    return true;
}

void FormWindow::Help()
{
    if (const int topic = HelpTopic(); topic != 0)
        AideHote(topic);
}

HWND FormWindow::Control(std::string_view name) const
{
    if (window_ == nullptr || layout_ == nullptr)
        return nullptr;
    const int id = layout_->ControlId(name);
    return id == 0 ? nullptr : GetDlgItem(window_, id);
}

FormWindow* FormWindow::FromHandle(HWND window)
{
    // Only the windows of these forms have this procedure (and their user data).
    if (window == nullptr ||
        GetWindowLongPtrW(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&FormWindow::Procedure))
        return nullptr;
    return reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

const ControlLayout* FormWindow::ControlOfId(int id) const
{
    const int k = id - FirstControlId;
    if (layout_ == nullptr || k < 0 || k >= static_cast<int>(layout_->controls.size()))
        return nullptr;
    return &layout_->controls[static_cast<size_t>(k)];
}

const ControlLayout* FormWindow::ControlOf(HWND child) const
{
    if (child == nullptr || GetParent(child) != window_)
        return nullptr;
    return ControlOfId(GetDlgCtrlID(child));
}

std::u16string FormWindow::Text(std::string_view control) const
{
    HWND child = Control(control);
    if (child == nullptr)
        return {};
    std::vector<wchar_t> text(static_cast<size_t>(GetWindowTextLengthW(child)) + 1);
    const int length = GetWindowTextW(child, text.data(), static_cast<int>(text.size()));
    return Narrow(std::wstring_view(text.data(), static_cast<size_t>(std::max(length, 0))));
}

void FormWindow::SetText(std::string_view control, std::u16string_view text)
{
    if (HWND child = Control(control))
        SetWindowTextW(child, Wide(text).c_str());
}

void FormWindow::SetLocalText(std::string_view control, uint16_t index) { SetText(control, ChargeTexte(index)); }

void FormWindow::SetTitle(std::u16string_view text)
{
    if (window_ != nullptr)
        SetWindowTextW(window_, Wide(text).c_str());
}

void FormWindow::Enable(std::string_view control, bool enabled)
{
    if (HWND child = Control(control))
        EnableWindow(child, enabled ? TRUE : FALSE);
}

void FormWindow::Show(std::string_view control, bool visible)
{
    if (HWND child = Control(control))
        ShowWindow(child, visible ? SW_SHOW : SW_HIDE);
}

void FormWindow::SetBackground(std::string_view control, COLORREF colour)
{
    HWND child = Control(control);
    if (child == nullptr)
        return;
    if (auto found = backgrounds_.find(child); found != backgrounds_.end()) {
        if (found->second.first == colour)
            return;
        DeleteObject(found->second.second);
        backgrounds_.erase(found);
    }
    if (colour != CLR_INVALID)
        backgrounds_[child] = {colour, CreateSolidBrush(colour)};
    InvalidateRect(child, nullptr, TRUE);
}

void FormWindow::Place(std::string_view control, int x, int y, int width, int height)
{
    if (HWND child = Control(control))
        MoveWindow(child, x, y, width, height, TRUE);
}

void FormWindow::FitLabel(std::string_view control, int right, int left)
{
    HWND child = Control(control);
    const ControlLayout* designed = layout_ != nullptr ? layout_->Find(control) : nullptr;
    if (child == nullptr || designed == nullptr)
        return;
    const int width = WidthIn(child, font_, Text(control)) + 2;
    int x = designed->x;
    if (x + width > right)
        x = std::max(left, right - width);
    MoveWindow(child, x, designed->y, std::min(width, right - x), designed->height, TRUE);
}

void FormWindow::FitButtons()
{
    if (layout_ == nullptr || font_ == nullptr)
        return;
    const int points = layout_->fontPoints > 0 ? layout_->fontPoints : 8;
    for (const ControlLayout& c : layout_->controls) {
        HWND button = Control(c.name);
        if (c.kind != ControlKind::Button || button == nullptr)
            continue;
        const std::u16string caption = ShownCaption(Text(c.name));
        RECT box{};
        GetClientRect(button, &box);
        const int room = box.right - 6;
        HFONT font = font_;
        // Half a point smaller at each step, as far as 6 points.
        for (int halfPoints = 2 * points - 1; WidthIn(button, font, caption) > room && halfPoints >= 12; --halfPoints) {
            const int height = -MulDiv(halfPoints, pixelsPerInch_, 144);
            HFONT& smaller = smallerFonts_[height];
            if (smaller == nullptr)
                smaller = MakeFont(Wide(layout_->fontFamily), height);
            font = smaller;
        }
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
}

int FormWindow::TextWidth(std::string_view control, std::u16string_view text) const
{
    HWND child = Control(control);
    if (child == nullptr)
        return 0;
    return WidthIn(child, reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)), ShownCaption(text));
}

int FormWindow::TrackBarPosition(std::string_view control) const
{
    HWND child = Control(control);
    return child == nullptr ? 0 : static_cast<int>(SendMessageW(child, TBM_GETPOS, 0, 0));
}

void FormWindow::SetTrackBarPosition(std::string_view control, int position)
{
    // TBM_SETPOS sends no notification: the handler runs only for the user's moves.
    if (HWND child = Control(control))
        SendMessageW(child, TBM_SETPOS, TRUE, position);
}

void FormWindow::SetProgress(std::string_view control, int position)
{
    if (HWND child = Control(control))
        SendMessageW(child, PBM_SETPOS, position, 0);
}

LRESULT FormWindow::Message(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

LRESULT CALLBACK FormWindow::Procedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* self = static_cast<FormWindow*>(create->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    FormWindow* self = FromHandle(window);
    if (self == nullptr || self->window_ != window)
        return DefWindowProcW(window, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
        self->done_ = true;
        return DefWindowProcW(window, msg, wParam, lParam);
    }
    // No fault of a handler may unwind through the system's code into the host.
    return GuardExport<LRESULT>(u"window procedure", 0, [&] { return self->Dispatch(msg, wParam, lParam); });
}

LRESULT FormWindow::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDCANCEL && lParam == 0) {  // Escape
            RequestClose();
            return 0;
        }
        if (const ControlLayout* control = ControlOfId(id)) {
            if (control->kind == ControlKind::Button && HIWORD(wParam) == BN_CLICKED)
                Click(*control);
            else
                Command(*control, HIWORD(wParam));
        }
        return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (const ControlLayout* control = ControlOf(reinterpret_cast<HWND>(lParam))) {
            // One change per move: the final notification repeats the last position.
            if (LOWORD(wParam) != TB_ENDTRACK)
                TrackBarMoved(*control);
            return 0;
        }
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (const ControlLayout* control = ControlOfId(static_cast<int>(header->idFrom)))
            return Notify(*control, header);
        break;
    }
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (const ControlLayout* control = ControlOfId(static_cast<int>(item->CtlID)))
            if (DrawItem(*control, *item))
                return TRUE;
        break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
        if (auto found = backgrounds_.find(reinterpret_cast<HWND>(lParam)); found != backgrounds_.end()) {
            HDC context = reinterpret_cast<HDC>(wParam);
            SetBkColor(context, found->second.first);
            return reinterpret_cast<LRESULT>(found->second.second);
        }
        break;
    case WM_SIZE:
        Resized(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_HELP:
        Help();
        return TRUE;
    case WM_CLOSE:
        RequestClose();
        return 0;
    default: {
        bool handled = false;
        const LRESULT answer = Message(msg, wParam, lParam, handled);
        if (handled)
            return answer;
        break;
    }
    }
    return DefWindowProcW(window_, msg, wParam, lParam);
}

}  // namespace qimtra
