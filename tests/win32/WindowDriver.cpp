#include "tests/win32/WindowDriver.h"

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

BOOL CALLBACK Visit(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wstring_view(name) != search->className || !IsWindowVisible(window))
        return TRUE;
    if (search->owner != nullptr && GetWindow(window, GW_OWNER) != search->owner)
        return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

HWND WaitForWindow(const wchar_t* className, HWND owner, int timeoutMs)
{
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
    return id == 0 ? nullptr : GetDlgItem(window, id);
}

std::wstring WindowText(HWND window)
{
    // WM_GETTEXT through SendMessage: it is answered by the window's own thread.
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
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

void PressKey(HWND control, WPARAM key)
{
    SendMessageW(control, WM_KEYDOWN, key, 1);
    SendMessageW(control, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

void AnswerMessageBox(HWND box, int button)
{
    if (HWND control = GetDlgItem(box, button))
        ClickButton(control);
    else
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
}

Driver::Driver(std::function<void()> act) : thread_(std::move(act)) {}

Driver::~Driver() { Join(); }

void Driver::Join()
{
    if (thread_.joinable())
        thread_.join();
}

}  // namespace qimtest
