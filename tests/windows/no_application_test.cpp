// DoClick in a host that has no Qt application of its own: the library makes
// one for the editor and removes it afterwards.
#include <cstdlib>

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "editor/UtilTrU2.h"
#include "contract/PluginExports.h"
#include "plugin/ToolObject.h"
#include "tests/support/HostHarness.h"

using namespace qimtra;
using qimtest::HostHarness;

namespace {

// Nothing resets this count, and both tests expect it to start at zero, so each needs a process of
// its own.
int editorsClosed = 0;

// Runs whenever an application is constructed: closes the editor once it shows.
void CloseTheEditorWhenItShows()
{
    // The function is held by shared pointer because the timer calls it after this function has
    // returned.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll] {
        if (auto* editor = qobject_cast<TFenPTrU2*>(QApplication::activeModalWidget())) {
            ++editorsClosed;
            editor->QuitterClick();
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(10, *poll);
}
// DoClick blocks while the editor is open and the test has no application to start a timer on, so
// the timer has to be planted while the application is being constructed.
Q_COREAPP_STARTUP_FUNCTION(CloseTheEditorWhenItShows)

}  // namespace

TEST(DoClickWithoutApplication, MakesItsOwnApplicationEachTime)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    HostHarness host;
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    IUtilTr* tool = nullptr;
    CreatePlugin(&tool);
    // The second round shows that the first application left nothing behind that keeps another
    // from being made.
    for (int k = 1; k <= 2; ++k) {
        tool->DoClick(host.owner.Handle(), 0, &host.components, &host.table, &host.parameters, nullptr);
        EXPECT_EQ(editorsClosed, k);
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
    }
    EXPECT_TRUE(host.window.Lines().empty());
    tool->Release();
}

TEST(DoClickWithoutApplication, WithoutADisplayItIsRefusedNotFatal)
{
    // Qt ends the process when it can open no platform, so reaching the checks below is itself
    // part of the proof.
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        unsetenv(variable);
    HostHarness host;
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    IUtilTr* tool = nullptr;
    CreatePlugin(&tool);
    tool->DoClick(host.owner.Handle(), 0, &host.components, &host.table, &host.parameters, nullptr);
    EXPECT_EQ(editorsClosed, 0);
    const auto lines = host.window.LinesUtf8();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "0101;QimTra.dll;DoClick: no display to show the parameter editor on");
    tool->Release();
}
