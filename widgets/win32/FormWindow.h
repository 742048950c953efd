// The base of the Win32 front end (the Windows build, no Qt): a top-level
// window built from one of the layouts of resources/*.ui (WindowLayout.h),
// shown modally over the host's window with a message loop of its own.
//
//   class TFenSomething : public FormWindow {
//   public:
//       TFenSomething() : FormWindow("TFenSomething") {}
//   protected:
//       void FormShow() override { SetLocalText("Quitter", 6); }
//       void Click(const ControlLayout& control) override { if (Is(control, "Quitter")) RequestClose(); }
//       int HelpTopic() const override { return 3; }
//   };
//   TFenSomething window;
//   window.ShowModal(OwnerOfWindows());  // returns when it has closed
//
// What the base does for every window:
// - the window class is the layout's name ("TFenPTrU2"), the client area the
//   layout's size, each control at its pixels in the layout's font, with the
//   control id layout.ControlId(name) (tests find controls with GetDlgItem);
// - ShowModal disables the owner, runs its own loop until EndModal or an
//   accepted close, enables the owner again and destroys the window; windows
//   nest (the editor opens the selector over itself);
// - F1 (and WM_HELP) asks the host for help on HelpTopic() (WM_USER+10);
//   Escape, the close box and WM_CLOSE call CanClose() first;
// - the host's leave is asked by DoClick around the tool window (WM_USER 4/0
//   before it opens, 4/1 after it closed): a window does not ask it itself.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "widgets/WindowLayout.h"

namespace qimtra {

// The library's texts in the Win32 calls' wide strings (UTF-16 both).
std::wstring Wide(std::u16string_view text);
std::u16string Narrow(std::wstring_view text);
// The localized text `index` of the host's language (the plug-in's string table).
std::wstring LocalTextW(uint16_t index);

// The window the host gave for the library's windows (DoClick, PElectro), when
// it is a window of this session; else null (the windows then have no owner).
HWND OwnerOfWindows();

class FormWindow {
public:
    explicit FormWindow(std::string_view layoutName);
    virtual ~FormWindow();
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    // Builds the window (hidden) and its controls, FormCreate() included; false
    // when the layout is unknown or the system refused a window.
    bool Create(HWND owner);
    // Create (when not yet made), FormShow(), then modal until closed; the
    // value given to EndModal, or -1 when the window could not be made.
    intptr_t ShowModal(HWND owner);
    // Ends the modal loop; the window is destroyed when ShowModal returns.
    void EndModal(intptr_t result);
    // Asks CanClose() and ends with 0 when it agrees (close box, Escape, Quitter).
    void RequestClose();

    HWND Handle() const { return window_; }
    const WindowLayout& Layout() const { return *layout_; }
    HWND Control(std::string_view name) const;
    // The form whose window is `window`, or null for any other window.
    static FormWindow* FromHandle(HWND window);

    std::u16string Text(std::string_view control) const;
    void SetText(std::string_view control, std::u16string_view text);
    void SetLocalText(std::string_view control, uint16_t index);
    void SetTitle(std::u16string_view text);
    void Enable(std::string_view control, bool enabled);
    void Show(std::string_view control, bool visible);
    // A fill behind a label's or an edit's text (CLR_INVALID: the system's again).
    void SetBackground(std::string_view control, COLORREF colour);
    // Moves a control (client pixels); the layout's place stays the reference.
    void Place(std::string_view control, int x, int y, int width, int height);
    // A label as wide as its text: it keeps its designed left edge while the
    // text fits before `right`, and moves left (never past `left`) when a
    // longer text would run into the control beside it.
    void FitLabel(std::string_view control, int right, int left = 0);
    // Every button's caption in a smaller type, down to 6 points, where the
    // window's type would cut it (a long translation), else in the window's.
    void FitButtons();
    // The width of `text` in the type `control` shows it in.
    int TextWidth(std::string_view control, std::u16string_view text) const;
    int TrackBarPosition(std::string_view control) const;
    // Sets a track bar without the move handler (TrackBarMoved) running.
    void SetTrackBarPosition(std::string_view control, int position);
    void SetProgress(std::string_view control, int position);
    static bool Is(const ControlLayout& control, std::string_view name) { return name == control.name; }

protected:
    // The handlers, named after the events of the windows' designs.
    virtual void FormCreate() {}  // after the controls were made
    virtual void FormShow() {}    // just before the window shows
    virtual void Click(const ControlLayout&) {}
    virtual void TrackBarMoved(const ControlLayout&) {}
    virtual void Command(const ControlLayout&, int /*code*/) {}  // any other notification of a control
    virtual LRESULT Notify(const ControlLayout&, NMHDR*) { return 0; }
    virtual bool DrawItem(const ControlLayout&, const DRAWITEMSTRUCT&) { return false; }
    virtual void Resized(int /*width*/, int /*height*/) {}
    // False keeps the window open (for example a question the user declined).
    virtual bool CanClose() { return true; }
    virtual int HelpTopic() const { return 0; }
    // Every other message of the window; `handled` false passes it on.
    virtual LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);

    // Window styles beside the layout: a close box, a sizable frame.
    bool closeBox_ = true;
    bool sizable_ = false;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
    const ControlLayout* ControlOf(HWND child) const;
    const ControlLayout* ControlOfId(int id) const;
    void MakeControls();
    bool TakeKey(const MSG& msg);
    void Help();

    const WindowLayout* layout_ = nullptr;
    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    std::map<int, HFONT> smallerFonts_;  // by height in pixels
    int pixelsPerInch_ = 96;
    bool modal_ = false;
    bool done_ = false;
    intptr_t result_ = 0;
    bool quietTrackBars_ = false;
    std::map<HWND, std::pair<COLORREF, HBRUSH>> backgrounds_;
};

}  // namespace qimtra
