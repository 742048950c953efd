// Registration with the host: the PElectro scan of the library table, the
// identity texts and constants, the tool object and its six slots, DoClick's
// leave, and the help request.
#include <gtest/gtest.h>

#ifndef _WIN32  // the windows are Qt windows, which the Windows build leaves out
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#endif

#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "contract/SharedArray.h"
#include "contract/PluginExports.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "plugin/ToolObject.h"
#include "platform/Module.h"
#include "platform/Program.h"
#include "tests/support/HostHarness.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/Pictures.h"
#include "tests/support/TemporaryFolder.h"

using namespace qimtra;
using qimtest::RecordingWindow;

namespace {

// One row of a test's library table, as written in the cases below.
struct Entry {
    std::u16string name;  // up to 17 units; 17 leaves no terminator
    uint64_t handle;
};

// A library table made the way the host makes it; the padding after each name is
// filled with non-zero bytes so that a reader running past 17 units would see them.
class Table {
public:
    explicit Table(const std::vector<Entry>& entries)
    {
        table = SharedArray<TabLibDll>::Create(static_cast<int64_t>(entries.size()));
        for (size_t k = 0; k < entries.size(); ++k) {
            std::memset(table[k].pad34, 'x', sizeof(table[k].pad34));
            // At most 17 units are copied and no terminator is added: a 17-unit name fills the
            // field, and a shorter one ends where the array was left as Create made it.
            std::memcpy(table[k].Name, entries[k].name.data(),
                        std::min<size_t>(entries[k].name.size(), 17) * sizeof(char16_t));
            table[k].Handle = entries[k].handle;
        }
    }
    // The array goes with the Table, so an address of it kept in State().libraryTable must be
    // replaced or cleared before it is read again.
    ~Table() { SharedArray<TabLibDll>::Release(table); }
    TabDll table = nullptr;
};

// The module state is shared by the whole program, so it is reset before each test. Two windows
// are kept apart so that a test can tell the owner from the message window.
class Registration : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Marker values that no case uses as a handle: a PElectro that leaves a field untouched is
        // then seen, even where 0 is expected.
        State().mathLibrary = 0xBAD1;
        State().databaseLibrary = 0xBAD2;
        State().libraryTable = nullptr;
    }
    RecordingWindow window;
    RecordingWindow owner;
};

// One table and the two handles PElectro should take from it; 0 stands for a library that was not
// found.
struct ScanCase {
    const char* what;
    std::vector<Entry> entries;
    uint64_t math;
    uint64_t database;
};

}  // namespace

TEST_F(Registration, PElectroScansTheTableByLowerCaseNames)
{
    // The name ends in "quorvis.dll" but must not match: names are compared whole, so entry 14
    // supplies the handle.
    const std::u16string seventeen = u"abcdefquorvis.dll";  // 17 units, no terminator
    ASSERT_EQ(seventeen.size(), 17u);
    // Two rules decide most results: a Handle of 0 ends the scan, and a later match overwrites an
    // earlier one. In the fourth case tabor.dll gives 8, kp17.dll has Handle 0, and quorvis.dll
    // with 9 is not reached, so the pair is 0 and 8. In the fifth, 10 is replaced by 11.
    const ScanCase cases[] = {
        {"plain names", {{u"qimtra.dll", 1}, {u"quorvis.dll", 2}, {u"tabor.dll", 3}}, 2, 3},
        {"names in capitals", {{u"QUORVIS.DLL", 5}, {u"Tabor.Dll", 6}}, 5, 6},
        {"entry 0 with Handle 0 ends the scan at once", {{u"quorvis.dll", 0}, {u"tabor.dll", 7}}, 0, 0},
        {"the scan stops at the first Handle 0", {{u"tabor.dll", 8}, {u"kp17.dll", 0}, {u"quorvis.dll", 9}}, 0, 8},
        {"a later match replaces an earlier one", {{u"tabor.dll", 10}, {u"tabor.dll", 11}, {u"quorvis.dll", 12}}, 12, 11},
        {"a 17-unit name is read as 17 units", {{seventeen, 13}, {u"quorvis.dll", 14}}, 14, 0},
        {"units after the terminator do not count", {{std::u16string(u"tabor.dll\0\0\0\0\0\0\0x", 17), 15}}, 0, 15},
        {"a name that only begins like one", {{u"tabor.dll2", 16}, {u"quorvis", 17}}, 0, 0},
        {"an empty table", {}, 0, 0},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, or a 0 left by the one before could pass for the result of this
        // one.
        State().mathLibrary = 0xBAD1;
        State().databaseLibrary = 0xBAD2;
        Table table(c.entries);
        PElectro(owner.Handle(), window.Handle(), 9, &table.table);
        EXPECT_EQ(State().mathLibrary, c.math);
        EXPECT_EQ(State().databaseLibrary, c.database);
    }
}

TEST_F(Registration, PElectroStoresTheWindowsAndTheLanguageEvenWithoutHandles)
{
    // The first Handle is 0, so the scan ends there and tabor.dll with 3 is not reached; the
    // windows and the language are stored all the same.
    Table table({{u"quorvis.dll", 0}, {u"tabor.dll", 3}});
    PElectro(owner.Handle(), window.Handle(), 57, &table.table);
    EXPECT_EQ(State().mathLibrary, 0u);
    EXPECT_EQ(State().databaseLibrary, 0u);
    EXPECT_EQ(State().ownerWindow, owner.Handle());
    EXPECT_EQ(State().hostWindow, window.Handle());
    EXPECT_EQ(CurrentLanguage(), 57);

    // The two windows are swapped against the first call, so this also shows that a second
    // registration replaces what the first one stored.
    PElectro(window.Handle(), owner.Handle(), 12, nullptr);  // a null table: nothing to scan
    EXPECT_EQ(State().ownerWindow, window.Handle());
    EXPECT_EQ(State().hostWindow, owner.Handle());
    EXPECT_EQ(CurrentLanguage(), 12);
    // Registering only records; neither window is sent a message.
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(owner.messages.empty());
}

TEST(Identity, EachTextIsCutToItsCapacity)
{
    const std::string description = "Composant Transistor";
    // The description has 20 characters, so 19, 20 and 21 lie around the exact fit. With 0 only
    // the length byte is written, and 255 is the most a length byte can state.
    for (uint8_t capacity : {0, 1, 6, 19, 20, 21, 255}) {
        SCOPED_TRACE(capacity);
        // A length byte, up to 255 characters and one byte more, so that even at capacity 255 a
        // filler byte is left to show an overrun.
        uint8_t s[5][257];
        std::memset(s, 0xCC, sizeof(s));
        Identity(s[0], capacity, s[1], capacity, s[2], capacity, s[3], capacity, s[4], capacity);
        const size_t n = std::min<size_t>(description.size(), capacity);
        EXPECT_EQ(s[0][0], n);
        // The text is read by its length byte, because no terminator follows it.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s[0] + 1), s[0][0]), description.substr(0, n));
        const std::string version = "V16.0", module = "QimTra";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s[2] + 1), s[2][0]),
                  version.substr(0, std::min<size_t>(version.size(), capacity)));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s[4] + 1), s[4][0]),
                  module.substr(0, std::min<size_t>(module.size(), capacity)));
        for (int k = 0; k < 5; ++k) {
            EXPECT_LE(s[k][0], capacity);
            // Not one byte past the length byte and the capacity.
            for (size_t b = 1 + static_cast<size_t>(capacity); b < sizeof(s[k]); ++b)
                ASSERT_EQ(s[k][b], 0xCC) << "output " << k + 1 << ", byte " << b;
        }
    }
    const uint8_t full[] = {6, 'C', 'o', 'm', 'p', 'o', 's'};
    // Exactly the length byte and 6 characters, the smallest buffer that a capacity of 6 allows.
    uint8_t s1[7] = {};
    Identity(s1, 6, nullptr, 10, nullptr, 10, nullptr, 10, nullptr, 10);  // null outputs are skipped
    EXPECT_EQ(std::memcmp(s1, full, sizeof(full)), 0);
}

TEST(Identity, TheKindConstantsIgnoreTheirArguments)
{
    EXPECT_EQ(GetTypOp(), 3);
    for (uint64_t a : {uint64_t{0}, uint64_t{1}, UINT64_MAX}) {
        EXPECT_EQ(AreaCompo(a, ~a, a, 7), 536);
        EXPECT_EQ(RInCompo(a, 7, ~a, a), 10);
    }
}

namespace {

// The tool object as a host written in C calls it: a table of six slots.
struct CTool;
// Calling through these positions checks the layout of IUtilTr's virtual functions: adding one in
// between or reordering them makes the wrong function answer.
struct CToolSlots {
    int32_t (*QueryInterface)(CTool* self, const void* iid, void** object);
    uint32_t (*AddRef)(CTool* self);
    uint32_t (*Release)(CTool* self);
    void (*DoClick)(CTool* self, HostWindow* H, uint16_t i, PTAc* A, TabDll* TBDll, PTPa* Parm,
                    const char16_t* LPElNam);
    const char16_t* (*Caption)(CTool* self);
    BitmapHandle (*Bitmap)(CTool* self);
};
struct CTool {
    const CToolSlots* vtable;
};

// Works because an object of a class with virtual functions starts with the pointer to their
// table. The result is another view of the same tool and holds no reference of its own.
CTool* AsC(IUtilTr* tool) { return reinterpret_cast<CTool*>(tool); }

}  // namespace

TEST(CreatePlugin, HandsOutAToolWithCaptionAndBitmap)
{
    // The count covers the whole program, so the tests compare it with its value at the start and
    // not with 0.
    const uint32_t live = TUtilTr::LiveObjects();
    IUtilTr* tool = nullptr;
    EXPECT_EQ(CreatePlugin(&tool), &tool);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(TUtilTr::LiveObjects(), live + 1);
    EXPECT_EQ(std::u16string(tool->Caption()), u"Transistor");
    BitmapHandle bitmap = tool->Bitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(qimtest::PictureSize(bitmap), std::make_pair(16, 16));
    EXPECT_EQ(tool->Release(), 0u);
    EXPECT_EQ(TUtilTr::LiveObjects(), live);
}

TEST(CreatePlugin, ReleasesTheReferenceTheVariableHeld)
{
    const uint32_t live = TUtilTr::LiveObjects();
    // Must start as null: CreatePlugin releases whatever tool the variable already holds, and
    // would follow an uninitialised pointer.
    IUtilTr* variable = nullptr;
    CreatePlugin(&variable);
    IUtilTr* first = variable;
    EXPECT_EQ(first->AddRef(), 2u);  // one more holder besides the variable
    // The first tool goes from 2 references to 1 and stays alive, while the variable receives a
    // second tool, which makes two more live objects than at the start.
    CreatePlugin(&variable);
    ASSERT_NE(variable, first);
    EXPECT_EQ(TUtilTr::LiveObjects(), live + 2);
    // The variable's reference to the first object was given back: one is left.
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(TUtilTr::LiveObjects(), live + 1);
    CreatePlugin(&variable);  // the only reference of the second object goes: it is freed
    // One tool was freed and one created, so the count stays the same.
    EXPECT_EQ(TUtilTr::LiveObjects(), live + 1);
    variable->Release();
    EXPECT_EQ(TUtilTr::LiveObjects(), live);
    // With no variable to store into, CreatePlugin returns null and creates no tool.
    EXPECT_EQ(CreatePlugin(nullptr), nullptr);
    EXPECT_EQ(TUtilTr::LiveObjects(), live);
}

TEST(CreatePlugin, TheSixSlotsInOrderThroughACTable)
{
    qimtest::HostHarness host;
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    const uint32_t live = TUtilTr::LiveObjects();
    IUtilTr* variable = nullptr;
    CreatePlugin(&variable);
    CTool* tool = AsC(variable);

    // Starts as a non-null address, so the null found after the call was written by
    // QueryInterface.
    void* object = &object;
    // 0x80004002 is COM's E_NOINTERFACE. A refusal must also clear the output, so that the caller
    // cannot use an old pointer.
    EXPECT_EQ(tool->vtable->QueryInterface(tool, nullptr, &object), static_cast<int32_t>(0x80004002u));
    EXPECT_EQ(object, nullptr);
    // The count goes to 2 and back to 1, which also shows that the refused QueryInterface took no
    // reference.
    EXPECT_EQ(tool->vtable->AddRef(tool), 2u);
    EXPECT_EQ(tool->vtable->Release(tool), 1u);
    host.window.leaveAnswer = 0;
    tool->vtable->DoClick(tool, host.owner.Handle(), 0, &host.components, &host.table, &host.parameters, nullptr);
    EXPECT_EQ(host.window.LinesUtf8(), qimtest::RefusedDoClickLines());
    EXPECT_EQ(std::u16string(tool->vtable->Caption(tool)), u"Transistor");
    // The two calls return the same handle, so a bitmap is not made anew for each request.
    EXPECT_EQ(tool->vtable->Bitmap(tool), variable->Bitmap());
    EXPECT_NE(tool->vtable->Bitmap(tool), nullptr);
    EXPECT_EQ(tool->vtable->Release(tool), 0u);
    EXPECT_EQ(TUtilTr::LiveObjects(), live);
}

TEST(DoClick, ARefusedLeaveSendsError1AndNothingElse)
{
    if (!WindowsInBuild())
        GTEST_SKIP() << "this build has no windows: DoClick asks no leave";
    // Only the answer 1 grants the leave. The values 2 and -1 are there because a mere test for
    // non-zero would take them as consent.
    for (intptr_t answer : {0, 2, -1}) {
        SCOPED_TRACE(answer);
        qimtest::HostHarness host;
        PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
        IUtilTr* tool = nullptr;
        CreatePlugin(&tool);
        host.window.leaveAnswer = answer;
        RecordingWindow newOwner;
        tool->DoClick(newOwner.Handle(), 3, &host.components, &host.table, &host.parameters, u"unused");
        const auto& m = host.window.messages;
        // One request for leave and the three messages that carry the error line. The closing
        // message is absent, because nothing was opened.
        ASSERT_EQ(m.size(), 4u);
        EXPECT_EQ(m[0].msg, WM_USER);
        EXPECT_EQ(m[0].wParam, 4u);
        // lParam 0 asks for the leave; the closing message has the same number and wParam but
        // lParam 1.
        EXPECT_EQ(m[0].lParam, 0);
        EXPECT_EQ(m[1].msg, WM_USER + 5);
        EXPECT_EQ(m[2].msg, WM_USER + 4);
        EXPECT_EQ(m[2].text, u"0101;QimTra.dll; r1<>1, error = 1");
        EXPECT_EQ(m[3].msg, WM_USER + 6);
        EXPECT_TRUE(host.window.AllBuffersReturned());
        // The addresses of the host's variables and the owner are recorded all the same.
        EXPECT_EQ(State().ownerWindow, newOwner.Handle());
        // The address of the host's variable is kept, not the table it holds at that moment.
        EXPECT_EQ(State().libraryTable, &host.table);
        EXPECT_EQ(State().parameterBlock, &host.parameters);
        EXPECT_TRUE(newOwner.messages.empty());
        tool->Release();
    }
}

#ifndef _WIN32
// DoClick does not return while a modal window is open, so a timer has to close that window from
// within its event loop.
TEST(DoClick, AGrantedLeaveIsFollowedByTheClosingMessage)
{
    // QApplication keeps references to argc and argv for as long as it lives, so they are static
    // and not temporaries.
    static int argc = 1;
    static char name[] = "foundation_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object at a time, so one is created only when the program has
    // none, and it then goes when the test ends.
    std::unique_ptr<QApplication> application;
    if (QCoreApplication::instance() == nullptr)
        application = std::make_unique<QApplication>(argc, argv);
    // Whatever modal window the tool opens is closed as soon as it shows.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        // On a tick with no modal window open nothing happens, and the next tick tries again.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    // The timer repeats every 20 ms, so a second window that opens after the first is closed as
    // well.
    closer.start(20);

    qimtest::HostHarness host;
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    IUtilTr* tool = nullptr;
    CreatePlugin(&tool);
    host.window.leaveAnswer = 1;
    tool->DoClick(host.owner.Handle(), 0, &host.components, &host.table, &host.parameters, nullptr);
    const auto& m = host.window.messages;
    // Lines may be sent while the window is open, so only the first and the last message are
    // fixed: the request with lParam 0 and the closing with lParam 1.
    ASSERT_GE(m.size(), 2u);
    EXPECT_EQ(m.front().msg, WM_USER);
    EXPECT_EQ(m.front().lParam, 0);
    EXPECT_EQ(m.back().msg, WM_USER);
    EXPECT_EQ(m.back().wParam, 4u);
    EXPECT_EQ(m.back().lParam, 1);
    for (const std::string& line : host.window.LinesUtf8())
        EXPECT_EQ(line.find(", error = 1"), std::string::npos) << line;
    tool->Release();
}
#endif

// The plug-in without its windows' library. Where this build has windows, the
// shipped library (with the platform library it needs) is copied alone into a
// folder of its own, as a user who installs it without the windows has it;
// where it has none, this program's own entries are that plug-in.
class PluginWithoutWindows {
public:
    PluginWithoutWindows()
    {
        // Leaves the folder name empty and the handle 0, which the destructor and InProcess read
        // as "nothing was loaded", and keeps the two entries of this program.
        if (!WindowsInBuild())
            return;
        folder_ = qimtest::MakeTemporaryFolder("qimtra-no-windows");
        for (const char* name : {"QimTra", "qimplatform"}) {
            const std::string file = platform::SharedLibraryFile(name);
            std::filesystem::copy_file(qimtest::BinaryPath(file), folder_ + "/" + file);
        }
        std::string error;
        module_ = platform::LoadModule(folder_ + "/" + platform::SharedLibraryFile("QimTra"), &error);
        // An exception is used because GoogleTest's fatal assertions cannot be used in a
        // constructor.
        if (module_ == 0)
            throw std::runtime_error("cannot load the copied plug-in: " + error);
        electro = platform::FindEntryAs<PElectroFn>(module_, "PElectro");
        create = platform::FindEntryAs<CreatePluginFn>(module_, "CreatePlugin");
    }
    ~PluginWithoutWindows()
    {
        // The library is unloaded before its folder is removed. Its code is gone after this, so a
        // tool it created has to be released earlier.
        if (module_ != 0)
            platform::UnloadModule(module_);
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    // Whether the plug-in is this program's own, whose module state the test can read.
    bool InProcess() const { return module_ == 0; }

    // The defaults are this program's own entries; the constructor replaces both once the copied
    // library is loaded.
    PElectroFn* electro = &PElectro;
    CreatePluginFn* create = &CreatePlugin;

private:
    std::string folder_;
    platform::ModuleHandle module_ = 0;
};

// Without the windows: one line says so, no leave is asked (no modal window
// will open), and the host's addresses are recorded as always.
TEST(DoClick, WithoutTheWindowsOneLineSaysSo)
{
#ifdef _WIN32
    GTEST_SKIP() << "QimTra.dll carries its Win32 windows itself: there is no plug-in without them";
#endif
    PluginWithoutWindows plugin;
    ASSERT_NE(plugin.electro, nullptr);
    ASSERT_NE(plugin.create, nullptr);
    qimtest::HostHarness host;
    plugin.electro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    IUtilTr* tool = nullptr;
    plugin.create(&tool);
    ASSERT_NE(tool, nullptr);
    RecordingWindow newOwner;
    tool->DoClick(newOwner.Handle(), 0, &host.components, &host.table, &host.parameters, nullptr);
    EXPECT_EQ(host.window.LinesUtf8(),
              std::vector<std::string>{"0101;QimTra.dll;DoClick: the windows (parameter editor, selector, test bench) "
                                       "are not part of this build"});
    // The request for leave and the closing share WM_USER and differ in lParam, so this one check
    // rules out both.
    for (const auto& m : host.window.messages)
        EXPECT_NE(m.msg, WM_USER) << "a leave was asked or a close announced";
    EXPECT_TRUE(host.window.AllBuffersReturned());
    // A loaded copy has module state of its own, which State() here does not reach, so the
    // recorded addresses can be read only in process.
    if (plugin.InProcess()) {
        EXPECT_EQ(State().ownerWindow, newOwner.Handle());
        EXPECT_EQ(State().libraryTable, &host.table);
        EXPECT_EQ(State().parameterBlock, &host.parameters);
    }
    tool->Release();
    // The host and its windows end with this test, so the plug-in is made to forget their handles.
    plugin.electro(nullptr, nullptr, 9, nullptr);
}

TEST_F(Registration, AideHoteNamesTheLibrarysOwnEntryFromIndex1)
{
    struct HelpCase {
        const char* what;
        std::vector<Entry> entries;
        intptr_t index;  // -1: nothing is sent
    };
    // The index counts from the start of the table. In the first case entry 0 has the right name
    // but is skipped, so the match is entry 2; with the name at entry 0 alone, nothing is sent.
    const HelpCase cases[] = {
        {"entry 0 is not examined", {{u"qimtra.dll", 1}, {u"quorvis.dll", 2}, {u"qimtra.dll", 3}}, 2},
        {"names compared in lower case", {{u"host", 1}, {u"QimTra.DLL", 2}}, 1},
        {"the first match counts", {{u"host", 1}, {u"qimtra.dll", 2}, {u"qimtra.dll", 3}}, 1},
        {"no own entry after entry 0", {{u"qimtra.dll", 1}, {u"tabor.dll", 2}}, -1},
        {"a one-entry table", {{u"qimtra.dll", 1}}, -1},
        {"an empty table", {}, -1},
    };
    // Registers the window only; each case then places its table directly in the state, where
    // AideHote looks for it.
    PElectro(owner.Handle(), window.Handle(), 9, nullptr);
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(c.what);
        Table table(c.entries);
        State().libraryTable = &table.table;
        window.Clear();
        AideHote(3);
        if (c.index < 0) {
            EXPECT_TRUE(window.messages.empty());
        } else {
            ASSERT_EQ(window.messages.size(), 1u);
            EXPECT_EQ(window.messages[0].msg, WM_USER + 10);
            // The help number passes through unchanged as wParam, and the entry's index travels as
            // lParam.
            EXPECT_EQ(window.messages[0].wParam, 3u);
            EXPECT_EQ(window.messages[0].lParam, c.index);
        }
    }
    // The last case's Table no longer exists, so its address must not stay in the state. The call
    // below then shows that a null table sends nothing.
    State().libraryTable = nullptr;
    window.Clear();
    AideHote(2);
    EXPECT_TRUE(window.messages.empty());
}
