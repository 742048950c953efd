// The built libQimTra.so itself, loaded the way a host loads it: its
// registration entries are found by name and work through their C signatures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifndef _WIN32
#include <unistd.h>

#include "tests/support/ChildProcess.h"
#endif

#include "contract/HostTools.h"
#include "contract/PluginExports.h"
#include "platform/Module.h"
#include "tests/support/HostHarness.h"
#include "tests/support/Pictures.h"
#include "platform/Program.h"

namespace {

struct CTool;
// The tool as plain C sees it: function pointers that take the object as their first argument. The
// host calls by position, so the order of the slots and their signatures are the contract; the
// first three follow COM's IUnknown.
struct CToolSlots {
    int32_t (*QueryInterface)(CTool*, const void*, void**);
    uint32_t (*AddRef)(CTool*);
    uint32_t (*Release)(CTool*);
    void (*DoClick)(CTool*, HostWindow*, uint16_t, PTAc*, TabDll*, PTPa*, const char16_t*);
    const char16_t* (*Caption)(CTool*);
    BitmapHandle (*Bitmap)(CTool*);
};
// The only part of the object the host relies on is its first word, the pointer to the slot table.
struct CTool {
    const CToolSlots* vtable;
};
using CreateFn = CTool**(CTool** Result);
using IdentityFn = decltype(Identity);
using GetTypOpFn = decltype(GetTypOp);
using AreaCompoFn = decltype(AreaCompo);
using RInCompoFn = decltype(RInCompo);

// Loads the built library before each test. A fatal failure in SetUp keeps the test body from
// running, so the bodies may use the handle without checking it.
class PluginLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        module = platform::LoadModule(qimtest::BinaryPath(platform::SharedLibraryFile("QimTra")), &error);
        ASSERT_NE(module, 0u) << error;
    }
    platform::ModuleHandle module = 0;
};

}  // namespace

TEST_F(PluginLibrary, RegistersThroughEntriesFoundByName)
{
    qimtest::HostHarness host;
    // The entries are looked up by their plain C names, and most of the types come from the
    // contract's own declarations, so a changed signature there is followed here.
    auto* electro = platform::FindEntryAs<PElectroFn>(module, "PElectro");
    auto* identity = platform::FindEntryAs<IdentityFn>(module, "Identity");
    auto* create = platform::FindEntryAs<CreateFn>(module, "CreatePlugin");
    auto* typOp = platform::FindEntryAs<GetTypOpFn>(module, "GetTypOp");
    auto* area = platform::FindEntryAs<AreaCompoFn>(module, "AreaCompo");
    auto* rIn = platform::FindEntryAs<RInCompoFn>(module, "RInCompo");
    ASSERT_NE(electro, nullptr);
    ASSERT_NE(identity, nullptr);
    ASSERT_NE(create, nullptr);
    ASSERT_NE(typOp, nullptr);
    ASSERT_NE(area, nullptr);
    ASSERT_NE(rIn, nullptr);
    // Not this program's copy of the plug-in's code, but the library's own.
    EXPECT_NE(reinterpret_cast<void*>(electro), reinterpret_cast<void*>(&PElectro));

    // This registers the window in the loaded library's own state. Identity and the constants do
    // not depend on it, but DoClick below does.
    electro(host.owner.Handle(), host.window.Handle(), 9, &host.table);

    // Each text is a length byte followed by up to 255 characters, hence 256 bytes. The first is
    // given a capacity of 6, which cuts it to "Compos".
    uint8_t texts[5][256] = {};
    identity(texts[0], 6, texts[1], 255, texts[2], 255, texts[3], 255, texts[4], 255);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(texts[0] + 1), texts[0][0]), "Compos");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(texts[2] + 1), texts[2][0]), "V16.0");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(texts[4] + 1), texts[4][0]), "QimTra");
    EXPECT_EQ(typOp(), 3);
    EXPECT_EQ(area(1, 2, 3, 4), 536);
    EXPECT_EQ(rIn(4, 3, 2, 1), 10);

    CTool* tool = nullptr;
    // CreatePlugin stores the tool in the caller's variable and also returns that variable's
    // address.
    EXPECT_EQ(create(&tool), &tool);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(std::u16string(tool->vtable->Caption(tool)), u"Transistor");
    BitmapHandle bitmap = tool->vtable->Bitmap(tool);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(qimtest::PictureSize(bitmap), std::make_pair(16, 16));

    // The library sends to the window PElectro gave it.
    host.window.leaveAnswer = 0;
    // With the answer 0 no modal window opens, so the call returns by itself.
    tool->vtable->DoClick(tool, host.owner.Handle(), 0, &host.components, &host.table, &host.parameters, nullptr);
    EXPECT_EQ(host.window.LinesUtf8(), qimtest::RefusedDoClickLines());
    EXPECT_TRUE(host.window.AllBuffersReturned());
    // Release returns the references that remain; 0 means this was the last one.
    EXPECT_EQ(tool->vtable->Release(tool), 0u);
}

TEST_F(PluginLibrary, ExportsEntryPointsOnlyNotItsInnerCode)
{
    // qimtra::State() and qimtra::ChargeTexte(unsigned short) stay hidden inside the library.
    EXPECT_EQ(platform::FindEntry(module, "_ZN6qimtra5StateEv"), nullptr);
    EXPECT_EQ(platform::FindEntry(module, "_ZN6qimtra11ChargeTexteEt"), nullptr);
    // A name that is found in the same module shows that the nulls above come from hidden names
    // and not from a lookup that fails for everything.
    EXPECT_NE(platform::FindEntry(module, "PElectro"), nullptr);
    EXPECT_EQ(platform::FindEntry(module, "NoSuchEntry"), nullptr);
    // On Linux dlsym with a null handle searches the whole program, which has a PElectro of its
    // own; handle 0 must give null instead.
    EXPECT_EQ(platform::FindEntry(0, "PElectro"), nullptr);
}

#ifndef _WIN32
// A host that loads the plug-in by a relative name and then changes folder:
// the windows' library is still found beside the plug-in's file.
TEST(PluginLibraryByRelativeName, FindsItsWindowsAfterTheHostChangesFolder)
{
    const std::string windows = platform::SharedLibraryFile("QimTraWindows");
    if (!std::filesystem::exists(qimtest::BinaryPath(windows)))
        GTEST_SKIP() << "this build has no windows' library";
    // The working folder belongs to the whole process, so the change is made in a child and the
    // other tests keep theirs. The child reports back as text.
    const qimtest::ChildResult child = qimtest::InChild([] {
        qimtest::HostHarness host;
        if (::chdir(qimtest::BinaryDir().c_str()) != 0)
            return std::string("cannot enter the build's folder");
        const platform::ModuleHandle module = platform::LoadModule("./" + platform::SharedLibraryFile("QimTra"));
        // From "/" the relative path no longer leads to the build's folder, so the windows'
        // library can only be found through the place the plug-in was loaded from.
        if (::chdir("/") != 0 || module == 0)
            return std::string("cannot load the plug-in by a relative name");
        auto* electro = platform::FindEntryAs<PElectroFn>(module, "PElectro");
        auto* plot = platform::FindEntryAs<QimTraPlotFn>(module, "QimTraPlot");
        electro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
        // The windows' library refuses a missing request; the library without
        // it would say that the windows are not part of the build.
        QimPlotResult result{};
        // The null request is refused before any window opens, which lets this run without a user.
        plot(&host.table, &host.parameters, nullptr, &result);
        std::string lines;
        for (const std::string& line : host.window.LinesUtf8())
            lines += line + "\n";
        return "outcome " + std::to_string(result.outcome) + "\n" + lines;
    });
    ASSERT_TRUE(child.exited);
    // The text must end after the outcome, so a single line sent to the host's window also fails
    // the test.
    EXPECT_EQ(child.text, "outcome " + std::to_string(QimPlotRefused) + "\n");
}
#endif
