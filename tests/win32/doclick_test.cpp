// QimTra.dll as an independent host meets it: loaded by its file, its entries
// found by name and its tool called through the C table of six slots. DoClick
// asks the host for leave; granted, the parameter editor opens over the host's
// window, and the host hears when it closed; refused, error 1 and no window.
#include <windows.h>

#include <gtest/gtest.h>

#include "contract/PluginExports.h"
#include "platform/Module.h"
#include "tests/support/HostHarness.h"
#include "tests/support/RunProgram.h"
#include "tests/win32/EditorFixture.h"
#include "tests/win32/WindowDriver.h"

namespace {

struct CTool;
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

using Leave = std::pair<uintptr_t, intptr_t>;
std::vector<Leave> LeaveMessages(const qimtest::RecordingWindow& window)
{
    std::vector<Leave> out;
    for (const auto& m : window.messages)
        if (m.msg == WM_USER)
            out.emplace_back(m.wParam, m.lParam);
    return out;
}

}  // namespace

TEST(DoClickUnderWine, AsksLeaveOpensTheEditorOverTheHostAndTellsWhenItClosed)
{
    // The plug-in's own file, not this program's copy of its code.
    std::string error;
    const platform::ModuleHandle plugin = platform::LoadModule(qimtest::BinaryPath("QimTra.dll"), &error);
    ASSERT_NE(plugin, 0) << error;
    auto* electro = platform::FindEntryAs<PElectroFn>(plugin, "PElectro");
    auto* create = platform::FindEntryAs<CreateFn>(plugin, "CreatePlugin");
    ASSERT_NE(electro, nullptr);
    ASSERT_NE(create, nullptr);
    qimtest::HostHarness host(qimtest::LibrariesWithThePluginSecond());
    qimtest::HostMainWindow main;
    electro(main.window, host.window.Handle(), 9, &host.table);
    CTool* tool = nullptr;
    ASSERT_EQ(create(&tool), &tool);

    bool ownedByHost = false, hostDisabled = false;
    std::vector<Leave> leaveWhileOpen;
    {
        qimtest::Driver user([&] {
            HWND editor = qimtest::Need(qimtest::WaitForWindow(L"TFenPTrU2"), "DoClick opened no editor");
            ownedByHost = GetWindow(editor, GW_OWNER) == main.window;
            hostDisabled = IsWindowEnabled(main.window) == FALSE;
            qimtest::PushButton(qimtest::ControlOf(editor, "TFenPTrU2", "Quitter"));
            qimtest::Need(qimtest::WaitUntilGone(editor) ? editor : nullptr, "the editor did not close");
        });
        tool->vtable->DoClick(tool, main.window, 0, &host.components, &host.table, &host.parameters, nullptr);
    }
    EXPECT_TRUE(ownedByHost);
    EXPECT_TRUE(hostDisabled);
    EXPECT_TRUE(IsWindowEnabled(main.window));
    EXPECT_EQ(LeaveMessages(host.window), (std::vector<Leave>{{4, 0}, {4, 1}}));
    EXPECT_TRUE(host.window.LinesUtf8().empty());

    // Refused: error 1, no window, no closing message.
    host.window.Clear();
    host.window.leaveAnswer = 0;
    tool->vtable->DoClick(tool, main.window, 0, &host.components, &host.table, &host.parameters, nullptr);
    EXPECT_EQ(qimtest::WaitForWindow(L"TFenPTrU2", nullptr, 200), nullptr);
    EXPECT_EQ(LeaveMessages(host.window), (std::vector<Leave>{{4, 0}}));
    EXPECT_EQ(host.window.LinesUtf8(), std::vector<std::string>{"0101;QimTra.dll; r1<>1, error = 1"});
    EXPECT_TRUE(host.window.AllBuffersReturned());
    EXPECT_EQ(tool->vtable->Release(tool), 0u);
}

// qimhost.exe, a host of its own process: its editor command clicks the tool,
// the editor opens over qimhost's window, and closing it ends the command.
TEST(QimhostEditorUnderWine, OpensTheEditorAndEndsWhenItCloses)
{
    std::string title;
    qimtest::Driver user([&] {
        HWND editor = qimtest::Need(qimtest::WaitForWindow(L"TFenPTrU2", nullptr, 60000), "qimhost opened no editor");
        title = qimtest::WindowTextUtf8(editor);
        PostMessageW(qimtest::ControlOf(editor, "TFenPTrU2", "Quitter"), WM_KEYDOWN, VK_F1, 1);
        qimtest::PushButton(qimtest::ControlOf(editor, "TFenPTrU2", "Quitter"));
    });
    const qimtest::ProgramRun run = qimtest::RunProgram(
        qimtest::BinaryPath("qimhost.exe"), {"--db", std::string(QIM_SOURCE_DIR) + "/examples", "--lang", "12", "editor"});
    user.Join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(title, "Paramètres des Transistors") << "the editor speaks the host's language";
    EXPECT_NE(run.err.find("help requested on"), std::string::npos) << run.err;
}
