// The test bench as a user reaches it in a host: the tool's DoClick through
// QimTra.dll's C table asks the host for leave; granted, the editor opens, a
// record is imported, Evaluate opens the bench over the editor, a whole
// measurement runs and both windows close, and the host hears it (4/1);
// refused, nothing opens.
#include <windows.h>

#include <gtest/gtest.h>

#include "contract/PluginExports.h"
#include "platform/Module.h"
#include "tests/support/HostHarness.h"
#include "tests/win32/EditorFixture.h"
#include "tests/win32/WindowDriver.h"

namespace {

struct CTool;
// The slots are called by position, so their order and signatures must match the table the DLL
// hands out. A slot moved or inserted here would make DoClick call another function. Each call
// passes the tool itself as its first argument.
struct CToolSlots {
    int32_t (*QueryInterface)(CTool*, const void*, void**);
    uint32_t (*AddRef)(CTool*);
    uint32_t (*Release)(CTool*);
    void (*DoClick)(CTool*, HostWindow*, uint16_t, PTAc*, TabDll*, PTPa*, const char16_t*);
    const char16_t* (*Caption)(CTool*);
    BitmapHandle (*Bitmap)(CTool*);
};
struct CTool {
    const CToolSlots* vtable;
};
using CreateFn = CTool**(CTool** Result);

// Only messages equal to WM_USER are kept, in the order they arrived, as pairs of wParam and
// lParam. Other requests to the host, such as help on WM_USER + 10, do not disturb the exact
// comparisons below.
std::vector<std::pair<uintptr_t, intptr_t>> LeaveMessages(const qimtest::RecordingWindow& window)
{
    std::vector<std::pair<uintptr_t, intptr_t>> out;
    for (const auto& m : window.messages)
        if (m.msg == WM_USER)
            out.emplace_back(m.wParam, m.lParam);
    return out;
}

// The bench's draw button stays checked while a measurement runs, so its check state tells the
// driver when the run is over.
bool Down(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The base fixture supplies the host, its main window and the sample database used below.
class BenchFromEditor : public qimtest::Win32WindowTest {};

}  // namespace

TEST_F(BenchFromEditor, DoClickWithLeaveOpensEditorThenBenchAndBothCloseCleanly)
{
    std::string error;
    const platform::ModuleHandle plugin = platform::LoadModule(qimtest::BinaryPath("QimTra.dll"), &error);
    ASSERT_NE(plugin, 0) << error;
    auto* electro = platform::FindEntryAs<PElectroFn>(plugin, "PElectro");
    auto* create = platform::FindEntryAs<CreateFn>(plugin, "CreatePlugin");
    ASSERT_NE(electro, nullptr);
    ASSERT_NE(create, nullptr);
    // The DLL gets the windows and the host's table before a tool is created, so DoClick later has
    // a host to ask.
    electro(main.window, host.window.Handle(), 9, &host.table);
    CTool* tool = nullptr;
    // The entry fills the pointer and returns the address it was given, hence the comparison with
    // &tool.
    ASSERT_EQ(create(&tool), &tool);

    // Refused: error 1, no window.
    host.window.leaveAnswer = 0;
    tool->vtable->DoClick(tool, main.window, 0, &host.components, &host.table, &host.parameters, nullptr);
    // Null is the expected answer here, so the wait is kept short.
    EXPECT_EQ(qimtest::WaitForWindow(L"TFenPTrU2", nullptr, 200), nullptr);
    EXPECT_EQ(LeaveMessages(host.window), (std::vector<std::pair<uintptr_t, intptr_t>>{{4, 0}}));
    EXPECT_EQ(host.window.LinesUtf8(), std::vector<std::string>{"0101;QimTra.dll; r1<>1, error = 1"});

    // Granted: the editor, an import, the bench over the editor, a measurement, and back.
    host.window.Clear();
    host.window.leaveAnswer = 1;
    // Both flags start false, so a driver that gives up early fails the test. The driver's thread
    // writes them, and they are read only after the block below has destroyed the driver.
    bool benchOverEditor = false, drawn = false;
    {
        // The driver must be running before DoClick is called, because that call does not return
        // until the editor has closed.
        qimtest::Driver user([&] {
            HWND editor = qimtest::Need(qimtest::WaitForWindow(L"TFenPTrU2"), "DoClick opened no editor");
            qimtest::PushButton(qimtest::ControlOf(editor, "TFenPTrU2", "Import"));
            qimtest::ChooseFileInDialog(qimtest::Need(qimtest::WaitForWindow(L"#32770", editor), "no file dialog"),
                                        databaseW);
            HWND selector = qimtest::Need(qimtest::WaitForWindow(L"TFenPTrU3", editor), "no selector");
            qimtest::ChooseListRow(qimtest::ControlOf(selector, "TFenPTrU3", "DBGrid2"), 0);
            qimtest::PushButton(qimtest::ControlOf(selector, "TFenPTrU3", "Valider"));
            // Need fails on a null handle, so the result of the wait is turned into one: the
            // editor if the selector went, null if it stayed.
            qimtest::Need(qimtest::WaitUntilGone(selector) ? editor : nullptr, "the selector stayed");
            qimtest::PushButton(qimtest::ControlOf(editor, "TFenPTrU2", "Tester"));
            HWND bench = qimtest::Need(qimtest::WaitForWindow(L"TFenTestTr"), "Evaluate opened no test bench");
            // Taken while both windows are open: the editor owns the bench and is disabled under
            // it, which is what makes the bench modal.
            benchOverEditor = GetWindow(bench, GW_OWNER) == editor && !IsWindowEnabled(editor);
            HWND afficher = qimtest::ControlOf(bench, "TFenTestTr", "Afficher");
            qimtest::ClickButton(afficher);
            // At most 12000 waits of 10 ms, about 120 s, ending as soon as the button comes up.
            // The start and stop lines checked at the end show that a run really took place.
            for (int k = 0; k < 12000 && Down(afficher); ++k)
                Sleep(10);
            drawn = !Down(afficher);
            // The close comes after the wait because the bench refuses to close while it is
            // measuring.
            PostMessageW(bench, WM_CLOSE, 0, 0);
            qimtest::Need(qimtest::WaitUntilGone(bench) ? editor : nullptr, "the test bench did not close");
            qimtest::PushButton(qimtest::ControlOf(editor, "TFenPTrU2", "Quitter"));
            qimtest::Need(qimtest::WaitUntilGone(editor) ? main.window : nullptr, "the editor did not close");
        });
        tool->vtable->DoClick(tool, main.window, 0, &host.components, &host.table, &host.parameters, nullptr);
    }
    EXPECT_TRUE(benchOverEditor);
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(IsWindowEnabled(main.window));
    EXPECT_EQ(LeaveMessages(host.window), (std::vector<std::pair<uintptr_t, intptr_t>>{{4, 0}, {4, 1}}));
    // The measurement's start and stop lines, nothing else.
    const std::vector<std::string> lines = host.window.LinesUtf8();
    // An assertion that stops the test, since both lines are indexed next. The message avoids
    // calling back() on an empty list.
    ASSERT_EQ(lines.size(), 2u) << (lines.empty() ? "" : lines.back());
    EXPECT_NE(lines[0].find("Program start"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("Program stop"), std::string::npos) << lines[1];
    EXPECT_TRUE(host.window.AllBuffersReturned());
    // The one reference handed out by the creation is given back, and the count must reach zero.
    EXPECT_EQ(tool->vtable->Release(tool), 0u);
}
