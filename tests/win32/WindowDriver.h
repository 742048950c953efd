// Driving the Win32 windows as a user does, from a test: find a window that a
// modal loop opened, find its controls by their layout names, and act through
// the messages a mouse or a keyboard would cause. A modal window blocks the
// thread that opened it, so a Driver acts from a thread of its own while the
// test's thread sits in the window's loop; SendMessage into that loop is
// answered there, one message at a time, as the user's input would be.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace qimtest {

// The first visible top-level window of class `className` (e.g. L"TFenPTrU2"),
// or of the system's dialog class with `className` L"#32770" owned by `owner`;
// null after `timeoutMs`.
HWND WaitForWindow(const wchar_t* className, HWND owner = nullptr, int timeoutMs = 20000);
// Waits until `window` is gone; false after `timeoutMs`.
bool WaitUntilGone(HWND window, int timeoutMs = 20000);

// Control `name` of window `window` of layout `layoutName`.
HWND ControlOf(HWND window, std::string_view layoutName, std::string_view name);
std::wstring WindowText(HWND window);
std::string WindowTextUtf8(HWND window);

// A user's actions.
void ClickButton(HWND button);
void PressKey(HWND control, WPARAM key);  // key down and up, delivered to `control`
// The button of a message box (IDOK, IDYES, IDCANCEL, ...) pressed.
void AnswerMessageBox(HWND box, int button);

// Types `path` into the system's file dialog `dialog` and presses its Open button.
void ChooseFileInDialog(HWND dialog, const std::wstring& path);
// Reads a progress bar's position and a track bar's.
int ProgressPosition(HWND bar);
int TrackBarPosition(HWND bar);
// The colour of a control's pixel (x, y) as it shows.
COLORREF PixelOf(HWND control, int x, int y);
// A list view's rows and the text of one of its cells.
int ListRows(HWND list);
std::string ListCell(HWND list, int row, int column);
// Chooses row `row` of a list view as a click does.
void ChooseListRow(HWND list, int row);

// A button pressed as the user does and not waited for: for a button whose
// handler opens a modal window (SendMessage would wait until that closed).
void PushButton(HWND button);

// What a driver cannot do without: `window`, else it stops the test program
// with `what` (a modal window it did not close would hold the test forever).
HWND Need(HWND window, const char* what);

// Runs `act` on a thread of its own; Join() waits for it (the destructor too).
// A driver that fails (Need) ends the whole program with its reason.
class Driver {
public:
    explicit Driver(std::function<void()> act);
    ~Driver();
    void Join();

private:
    std::thread thread_;
};

}  // namespace qimtest
