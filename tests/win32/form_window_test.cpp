// The Win32 front end's base under Wine on a virtual display: a window built
// from a layout has the layout's controls at the layout's pixels, runs modally
// over its owner, sends F1 to the host as a help request and closes only when
// its window agrees.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <map>

#include <gtest/gtest.h>

#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "contract/PluginExports.h"
#include "tests/support/HostHarness.h"
#include "tests/win32/WindowDriver.h"
#include "widgets/win32/FormWindow.h"

using namespace qimtra;
using qimtest::Driver;

namespace {

// A plain top-level window standing for the host's main window.
class HostMainWindow {
public:
    HostMainWindow()
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QimTestHostMain";
        // The class stays registered after the window is gone, so when a later test builds another
        // host this call fails because the name is taken, and the window is created from the
        // existing registration.
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, L"QimTestHostMain", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    // DestroyWindow works only on the thread that created the window. The tests declare the host
    // before the form, so the form is destroyed first.
    ~HostMainWindow() { DestroyWindow(window); }
    HWND window;
};

// A form over the selector's layout that records what reached it.
class ProbeForm : public FormWindow {
public:
    ProbeForm() : FormWindow("TFenPTrU3") {}
    bool allowClose = true;
    // Atomic because CanClose counts on the thread running the modal loop while the driver polls
    // the value from its own.
    std::atomic<int> closeQuestions{0};
    int shows = 0;
    std::vector<std::string> clicks;

protected:
    void FormShow() override { ++shows; }
    void Click(const ControlLayout& control) override
    {
        clicks.emplace_back(control.name);
        if (Is(control, "Quitter"))
            RequestClose();
        // 7 comes back as ShowModal's result, which tells this way out from a plain close, where
        // the tests expect 0.
        if (Is(control, "Valider"))
            EndModal(7);
    }
    bool CanClose() override
    {
        // Counted before the answer is given, so refused attempts to close count as well.
        ++closeQuestions;
        return allowClose;
    }
    int HelpTopic() const override { return 3; }
};

std::wstring ClassName(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

}  // namespace

TEST(FormWindow, EveryControlOfTheLayoutAtItsPixelsWithItsClassAndRange)
{
    FormWindow form("TFenPTrU2");
    ASSERT_TRUE(form.Create(nullptr));
    const WindowLayout& layout = form.Layout();
    RECT client{};
    GetClientRect(form.Handle(), &client);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height
    // themselves.
    EXPECT_EQ(client.right, layout.width);
    EXPECT_EQ(client.bottom, layout.height);
    EXPECT_EQ(ClassName(form.Handle()), L"TFenPTrU2");
    const std::map<ControlKind, std::wstring> classes{
        {ControlKind::Label, L"Static"},        {ControlKind::Edit, L"Edit"},
        {ControlKind::TrackBar, L"msctls_trackbar32"}, {ControlKind::ProgressBar, L"msctls_progress32"},
        {ControlKind::Button, L"Button"}};
    int trackBars = 0;
    for (const ControlLayout& c : layout.controls) {
        SCOPED_TRACE(c.name);
        HWND child = form.Control(c.name);
        ASSERT_NE(child, nullptr);
        RECT place{};
        GetWindowRect(child, &place);
        // GetWindowRect answers in screen coordinates and the layout is relative to the form's
        // client area. The RECT is passed as two points, so both corners are converted in one
        // call.
        MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, c.x);
        EXPECT_EQ(place.top, c.y);
        EXPECT_EQ(place.right - place.left, c.width);
        EXPECT_EQ(place.bottom - place.top, c.height);
        // Window class names ignore case, hence the comparison without it. A control kind absent
        // from the map makes at() throw, which fails the test.
        EXPECT_EQ(_wcsicmp(ClassName(child).c_str(), classes.at(c.kind).c_str()), 0) << ClassName(child).c_str();
        EXPECT_EQ(IsWindowEnabled(child) != FALSE, c.enabled);
        if (c.kind == ControlKind::TrackBar) {
            ++trackBars;
            EXPECT_EQ(SendMessageW(child, TBM_GETRANGEMIN, 0, 0), 0);
            EXPECT_EQ(SendMessageW(child, TBM_GETRANGEMAX, 0, 0), 100);
            EXPECT_EQ(SendMessageW(child, TBM_GETPOS, 0, 0), 50);
        }
        if (c.kind == ControlKind::ProgressBar) {
            // With FALSE as wParam the message returns the upper limit of the range; the null
            // lParam asks for no range structure to be filled.
            EXPECT_EQ(SendMessageW(child, PBM_GETRANGE, FALSE, 0), 1000);
            EXPECT_NE(GetWindowLongW(child, GWL_STYLE) & PBS_VERTICAL, 0);
        }
        if (c.kind == ControlKind::Edit) {
            EXPECT_EQ((GetWindowLongW(child, GWL_STYLE) & ES_READONLY) != 0, c.readOnly);
        }
    }
    EXPECT_EQ(trackBars, 12);
    // Text gives the caption with its & still in it, the mark that makes D the access key.
    EXPECT_EQ(form.Text("Donnee"), u"->&Donnée");
    EXPECT_EQ(form.Control("NoSuchControl"), nullptr);
}

TEST(FormWindow, ModalOverItsOwnerWhichItDisablesUntilItCloses)
{
    HostMainWindow host;
    ProbeForm form;
    // Both start at the value that fails the checks below, so a driver that gives up early cannot
    // let the test pass.
    bool ownerEnabledWhileOpen = true, ownerIsOwner = false;
    Driver user([&] {
        HWND window = qimtest::WaitForWindow(L"TFenPTrU3");
        if (window == nullptr)
            return;
        ownerEnabledWhileOpen = IsWindowEnabled(host.window) != FALSE;
        ownerIsOwner = GetWindow(window, GW_OWNER) == host.window;
        qimtest::ClickButton(qimtest::ControlOf(window, "TFenPTrU3", "Valider"));
    });
    EXPECT_EQ(form.ShowModal(host.window), 7);
    // The driver writes the two flags from its own thread; they may be read only after it has
    // ended.
    user.Join();
    EXPECT_FALSE(ownerEnabledWhileOpen);
    EXPECT_TRUE(ownerIsOwner);
    EXPECT_TRUE(IsWindowEnabled(host.window));
    EXPECT_EQ(form.Handle(), nullptr);  // destroyed when the loop ended
    EXPECT_EQ(form.shows, 1);
    EXPECT_EQ(form.clicks, std::vector<std::string>{"Valider"});
}

TEST(FormWindow, CloseBoxAndEscapeAskTheWindowFirst)
{
    HostMainWindow host;
    ProbeForm form;
    form.allowClose = false;
    bool stayedOpen = false;
    Driver user([&] {
        HWND window = qimtest::WaitForWindow(L"TFenPTrU3");
        if (window == nullptr)
            return;
        // SendMessageW returns after the window has handled the message, so the first question has
        // been asked and refused by the next line.
        SendMessageW(window, WM_CLOSE, 0, 0);
        // Posted input passes through the window's own loop, as typing does.
        PostMessageW(qimtest::ControlOf(window, "TFenPTrU3", "Quitter"), WM_KEYDOWN, VK_ESCAPE, 1);
        // The posted key is handled at some later time. Allowing the close before its question has
        // been counted could let Escape close the window, so this waits in 10 ms steps, up to
        // about 20 seconds.
        for (int waited = 0; form.closeQuestions < 2 && waited < 20000; waited += 10)
            Sleep(10);
        stayedOpen = IsWindow(window) && IsWindowVisible(window);
        form.allowClose = true;
        SendMessageW(window, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(form.ShowModal(host.window), 0);
    user.Join();
    EXPECT_TRUE(stayedOpen);
    // The refused WM_CLOSE, the refused Escape and the last, accepted WM_CLOSE make three.
    EXPECT_EQ(form.closeQuestions, 3);
    EXPECT_TRUE(IsWindowEnabled(host.window));
}

TEST(FormWindow, F1AsksTheHostForTheWindowsHelpTopic)
{
    // The library finds itself in the host's table from entry 1 on.
    std::vector<qimtest::LibraryEntry> libraries = qimtest::DefaultLibraries();
    // Moves the first library to the end and each other one up a place, so the expected entry
    // number belongs to this order and not to the default one.
    std::rotate(libraries.begin(), libraries.begin() + 1, libraries.end());
    qimtest::HostHarness harness(libraries);
    PElectro(harness.owner.Handle(), harness.window.Handle(), 9, &harness.table);
    State().libraryTable = &harness.table;  // DoClick hands the table over
    HostMainWindow host;
    ProbeForm form;
    Driver user([&] {
        HWND window = qimtest::WaitForWindow(L"TFenPTrU3");
        if (window == nullptr)
            return;
        PostMessageW(qimtest::ControlOf(window, "TFenPTrU3", "Valider"), WM_KEYDOWN, VK_F1, 1);
        // A sent message does not wait behind posted ones, so this request may arrive before the
        // F1 key; the checks below treat both alike. Its lParam, normally a HELPINFO pointer, is
        // null here.
        SendMessageW(window, WM_HELP, 0, 0);
        // Posted, not sent, so that it queues behind the F1 key; a sent close could end the window
        // before the key was handled.
        PostMessageW(window, WM_CLOSE, 0, 0);
    });
    form.ShowModal(host.window);
    user.Join();
    int helps = 0;
    for (const qimtest::SentMessage& m : harness.window.messages)
        if (m.msg == MsgHelp) {
            ++helps;
            EXPECT_EQ(m.wParam, 3u);
            EXPECT_EQ(m.lParam, 3);  // its entry in the table
        }
    // One request from the key and one from the direct WM_HELP.
    EXPECT_EQ(helps, 2);
}

TEST(FormWindow, ALabelTooLongForItsPlaceMovesLeftAndAShortOneComesBack)
{
    FormWindow form("TFenPTrU2");
    ASSERT_TRUE(form.Create(nullptr));
    const ControlLayout& designed = *form.Layout().Find("Composant");
    // Reads the label's current rectangle from the window at each call, in the form's client
    // coordinates like the layout's.
    auto place = [&] {
        RECT box{};
        GetWindowRect(form.Control("Composant"), &box);
        MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&box), 2);
        return box;
    };
    form.SetText("Composant", u"A transistor with a very long name indeed");
    // 369 is the right edge the label must not pass. A text wider than the designed place ends
    // exactly there and grows to the left: a width of 200 would put its left edge at 169.
    form.FitLabel("Composant", 369);
    const RECT moved = place();
    EXPECT_LT(moved.left, designed.x);
    EXPECT_EQ(moved.right, 369);
    EXPECT_GT(moved.right - moved.left, designed.width);
    form.SetText("Composant", u"BC547B");
    // Starts from the label as the long text left it, so this shows that fitting returns to the
    // designed left edge and does not build on the last position.
    form.FitLabel("Composant", 369);
    EXPECT_EQ(place().left, designed.x);
    EXPECT_LE(place().right, 369);
}
