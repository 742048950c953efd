/*
 * Finds windows by polling and works them through window messages, so that a test can play the
 * user. A Driver's thread waits for a window, looks up its controls and sends them input while the
 * test's thread runs the modal loop that answers. Sent messages return once they are handled;
 * button presses that may open or close a modal window are posted instead, so the driver is not
 * held up by them.
 */
#include "tests/win32/WindowDriver.h"

#include <windows.h>

#include <commctrl.h>
#include <dlgs.h>

#include <cstdio>
#include <vector>

#include "platform/Text.h"
#include "widgets/WindowLayout.h"

namespace qimtest {

namespace {

struct Search {
    const wchar_t* className;
    HWND owner;
    HWND found;
};

// Returning TRUE goes on to the next window, FALSE stops at the first match. The result travels in
// the Search structure behind `data`.
BOOL CALLBACK Visit(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wstring_view(name) != search->className || !IsWindowVisible(window))
        return TRUE;
    // Without an owner in the search, a window matches whoever owns it.
    if (search->owner != nullptr && GetWindow(window, GW_OWNER) != search->owner)
        return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

HWND WaitForWindow(const wchar_t* className, HWND owner, int timeoutMs)
{
    // Counts only the sleeps, not the time spent searching, so the real wait can be longer. It
    // looks before it sleeps: a timeout of 0 still looks once, one of 20 looks three times.
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        Search search{className, owner, nullptr};
        EnumWindows(&Visit, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr)
            return search.found;
        Sleep(10);
    }
    return nullptr;
}

bool WaitUntilGone(HWND window, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        if (!IsWindow(window))
            return true;
        Sleep(10);
    }
    return false;
}

HWND ControlOf(HWND window, std::string_view layoutName, std::string_view name)
{
    const qimtra::WindowLayout* layout = qimtra::FindWindowLayout(layoutName);
    if (layout == nullptr)
        return nullptr;
    const int id = layout->ControlId(name);
    // Id 0 means that the layout has no control of this name.
    return id == 0 ? nullptr : GetDlgItem(window, id);
}

std::wstring WindowText(HWND window)
{
    // WM_GETTEXT through SendMessage: it is answered by the window's own thread.
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    // The reported length leaves out the terminating null, so the buffer has one more place;
    // WM_GETTEXT is given the size with it.
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1);
    SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return std::wstring(text.data());
}

std::string WindowTextUtf8(HWND window)
{
    const std::wstring text = WindowText(window);
    return platform::ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

void ClickButton(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

void PushButton(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

HWND Need(HWND window, const char* what)
{
    if (window == nullptr) {
        std::fprintf(stderr, "window driver: %s\n", what);
        std::fflush(stderr);
        // Ends the process at once, without destructors or joins, which could wait forever on a
        // modal loop still running. The reason is flushed first for that reason.
        TerminateProcess(GetCurrentProcess(), 3);
    }
    return window;
}

void PressKey(HWND control, WPARAM key)
{
    SendMessageW(control, WM_KEYDOWN, key, 1);
    // The low bits are a repeat count of 1; the two top bits say that the key was down before and
    // is now released, as in a real key-up.
    SendMessageW(control, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

void AnswerMessageBox(HWND box, int button)
{
    // If the box has no control with this id, the command such a button would send is posted to
    // the box itself.
    if (HWND control = GetDlgItem(box, button))
        PushButton(control);
    else
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
}

void ChooseFileInDialog(HWND dialog, const std::wstring& path)
{
    // The file name box: a combo box in the explorer-style dialog, an edit in the old one.
    HWND name = GetDlgItem(dialog, cmb13);
    if (name == nullptr)
        name = GetDlgItem(dialog, edt1);
    // Sent, not posted, so the name is in the box before the button's click is handled.
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PushButton(GetDlgItem(dialog, IDOK));
}

int ProgressPosition(HWND bar) { return static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)); }

int TrackBarPosition(HWND bar) { return static_cast<int>(SendMessageW(bar, TBM_GETPOS, 0, 0)); }

COLORREF PixelOf(HWND control, int x, int y)
{
    // The control paints itself into a bitmap of ours, as the screen shows it.
    RECT box{};
    GetClientRect(control, &box);
    HDC screen = GetDC(control);
    HDC memory = CreateCompatibleDC(screen);
    // Made from the screen's context, because a new memory context holds only a monochrome bitmap
    // and would give a bitmap without colours.
    HBITMAP picture = CreateCompatibleBitmap(screen, box.right, box.bottom);
    HGDIOBJ old = SelectObject(memory, picture);
    SendMessageW(control, WM_PRINT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    const COLORREF colour = GetPixel(memory, x, y);
    // A bitmap cannot be deleted while it is selected, so the old one goes back first.
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(control, screen);
    return colour;
}

int ListRows(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

std::string ListCell(HWND list, int row, int column)
{
    wchar_t text[512] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 512;
    // The control writes through this pointer, so the list must belong to this process. Text
    // beyond 511 characters is cut off.
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return platform::ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text)));
}

void ChooseListRow(HWND list, int row)
{
    LVITEMW item{};
    // The mask names the bits to change; the row's other states stay as they are.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

// The thread starts here, so `act` may already be running before the constructor returns.
Driver::Driver(std::function<void()> act) : thread_(std::move(act)) {}

Driver::~Driver() { Join(); }

void Driver::Join()
{
    // After an explicit Join the destructor finds nothing left to join; joining twice would throw.
    if (thread_.joinable())
        thread_.join();
}

}  // namespace qimtest
