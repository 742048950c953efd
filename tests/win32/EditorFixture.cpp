/*
 * Builds and clears away the host that tests of the plug-in's Win32 windows run against. The
 * fixture's constructor first hands the plug-in a real main window and the library table, then
 * resets the module state that outlives a single test, and last points the host at a temporary
 * database folder, which the destructor deletes. The remaining helpers let a test compare files
 * byte by byte and count the help messages the host's window recorded.
 */
#include "tests/win32/EditorFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "contract/PluginExports.h"
#include "editor/EditorSession.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "platform/Text.h"

namespace qimtest {

HostMainWindow::HostMainWindow()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QimTestHostMain";
    // From the second fixture on this fails because the class exists already; the result is
    // ignored since the window can still be created from it.
    RegisterClassW(&windowClass);
    window = CreateWindowExW(0, L"QimTestHostMain", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

HostMainWindow::~HostMainWindow() { DestroyWindow(window); }

std::vector<LibraryEntry> LibrariesWithThePluginSecond()
{
    std::vector<LibraryEntry> libraries = DefaultLibraries();
    // Moves the first entry to the end: A, B, C becomes B, C, A.
    std::rotate(libraries.begin(), libraries.begin() + 1, libraries.end());
    return libraries;
}

Win32WindowTest::Win32WindowTest()
{
    using namespace qimtra;
    PElectro(main.window, host.window.Handle(), 9, &host.table);
    State().libraryTable = &host.table;  // as DoClick hands it over
    State().parameterBlock = &host.parameters;
    State().ParEd.fill(0.0);
    State().databaseFile = DatabaseFileName;
    EditorState().Source.reset();
    folder = TemporaryDatabaseFolder();
    database = (std::filesystem::path(folder) / "DBTrans.xml").string();
    const std::u16string wide = platform::FromUtf8(database);
    databaseW.assign(wide.begin(), wide.end());
    host.SetDatabaseFolder(folder);
}

Win32WindowTest::~Win32WindowTest()
{
    // With an error code remove_all reports a failure instead of throwing, which in a destructor
    // would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string FileBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

int HelpRequests(const RecordingWindow& window, uintptr_t topic)
{
    int count = 0;
    for (const SentMessage& m : window.messages)
        count += m.msg == qimtra::MsgHelp && m.wParam == topic;
    return count;
}

}  // namespace qimtest
