/*
 * Opens the parameter editor through the plugin object, as a host would, and checks what the host
 * sees. A recording window keeps the messages sent to the host, and a timer armed before the
 * blocking DoClick closes the editor from inside its modal loop. The second half has the host
 * refuse, so the same call must leave just an error line.
 */
#include <QTest>

#include <gtest/gtest.h>

#include "editor/UtilTrU2.h"
#include "contract/PluginExports.h"
#include "plugin/ModuleState.h"
#include "plugin/ToolObject.h"
#include "tests/windows/WindowTestSupport.h"

using namespace qimtra;
using qimtest::HostHarness;

namespace {

std::vector<std::pair<uintptr_t, intptr_t>> LeaveMessages(const qimtest::RecordingWindow& window)
{
    std::vector<std::pair<uintptr_t, intptr_t>> out;
    for (const auto& m : window.messages)
        if (m.msg == WM_USER)
            out.emplace_back(m.wParam, m.lParam);
    return out;
}

// The parameter editors among the application's windows.
int EditorWindows()
{
    int count = 0;
    // Hidden windows count too: an editor that was made but never shown still raises the number.
    for (QWidget* window : QApplication::topLevelWidgets())
        count += qobject_cast<TFenPTrU2*>(window) != nullptr;
    return count;
}

}  // namespace

// The host's own application is used: the editor opens modally and the host
// is told when it has closed.
TEST(DoClick, OpensTheEditorInTheHostsApplicationAndTellsWhenItCloses)
{
    qimtest::Application();
    HostHarness host;
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    IUtilTr* tool = nullptr;
    ASSERT_EQ(CreatePlugin(&tool), &tool);
    int editors = 0;
    // Armed first, because DoClick returns only after the modal editor has closed.
    qimtest::WhenModal<TFenPTrU2>([](TFenPTrU2* editor) { editor->QuitterClick(); }, &editors);
    tool->DoClick(host.owner.Handle(), 0, &host.components, &host.table, &host.parameters, nullptr);
    EXPECT_EQ(editors, 1);
    using Leave = std::pair<uintptr_t, intptr_t>;
    // The vectors compare in order, so a swapped, missing or extra message fails.
    EXPECT_EQ(LeaveMessages(host.window), (std::vector<Leave>{{4, 0}, {4, 1}}));
    EXPECT_EQ(State().libraryTable, &host.table);
    EXPECT_EQ(State().parameterBlock, &host.parameters);
    EXPECT_EQ(State().ownerWindow, host.owner.Handle());

    // Refused leave: error 1 and no window.
    host.window.Clear();
    host.window.leaveAnswer = 0;
    editors = 0;
    // Taken as a base because the first editor may still be listed; what matters is whether a new
    // one appears.
    const int editorsBefore = EditorWindows();
    qimtest::WhenModal<TFenPTrU2>([](TFenPTrU2* editor) { editor->QuitterClick(); }, &editors);
    tool->DoClick(host.owner.Handle(), 0, &host.components, &host.table, &host.parameters, nullptr);
    ASSERT_TRUE(qimtest::PostedEventsHandled());
    qimtest::StopModalWatchers();
    EXPECT_EQ(editors, 0);
    EXPECT_EQ(EditorWindows(), editorsBefore) << "no editor window was made";
    EXPECT_EQ(host.window.LinesUtf8(), std::vector<std::string>{"0101;QimTra.dll; r1<>1, error = 1"});
    tool->Release();
}
