// Every entry point that a host or the test bench looks up by name, in every
// library that the build ships: each row loads the real built library and
// finds the entry in it. A library that loses one fails here, not in a
// command that happens to skip without it.
#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include "platform/Module.h"
#include "platform/Program.h"
#include "tests/support/HostHarness.h"

namespace {

struct ShippedEntry {
    const char* library;  // the base name of the shared library
    const char* entry;
};

void PrintTo(const ShippedEntry& row, std::ostream* out) { *out << row.library << ":" << row.entry; }

const ShippedEntry kShippedEntries[] = {
    // The plug-in: registration, description, images, change, printing and
    // information, the simulation entries, and its entries for host tools.
    {"QimTra", "PElectro"},
    {"QimTra", "CreatePlugin"},
    {"QimTra", "Identity"},
    {"QimTra", "GetTypOp"},
    {"QimTra", "AreaCompo"},
    {"QimTra", "RInCompo"},
    {"QimTra", "PointCompo"},
    {"QimTra", "MakeCompo"},
    {"QimTra", "GetCompo"},
    {"QimTra", "GetValCompo"},
    {"QimTra", "CtlValCompo"},
    {"QimTra", "ImagCompo"},
    {"QimTra", "DonneCompo"},
    {"QimTra", "SupImage"},
    {"QimTra", "ChangeCompo"},
    {"QimTra", "NumChgCompo"},
    {"QimTra", "OpenCompo"},
    {"QimTra", "PrintCompo"},
    {"QimTra", "InfoCompo"},
    {"QimTra", "InitParCompo"},
    {"QimTra", "CalCompo"},
    {"QimTra", "CalOpera"},
    {"QimTra", "QimTraCurves"},
    {"QimTra", "QimTraListLength"},
    {"QimTra", "QimTraDrawCurves"},
    {"QimTra", "QimTraExplore"},
    // The database library.
    {"tabor", "LoadDB"},
    {"tabor", "ReadNumDB"},
    {"tabor", "NumCountDB"},
    {"tabor", "ReadPCharDB"},
    {"tabor", "WriteNumDB"},
    {"tabor", "AppendDB"},
    {"tabor", "WritePCharDB"},
    {"tabor", "SaveDB"},
    {"tabor", "CloseDB"},
    {"tabor", "ErrorDB"},
    {"tabor", "SetFolderDB"},
    {"tabor", "PathDB"},
    // The math library.
    {"quorvis", "StrQimToFloat"},
    {"quorvis", "FloatToStrQim"},
    {"quorvis", "MathLock"},
    {"quorvis", "CycMat"},
    {"quorvis", "Newton"},
    {"quorvis", "NewtonKept"},
    {"quorvis", "FuncCompo"},
    // The generator plug-in, placed and simulated by the test bench.
    {"kp17", "MakeCompo"},
    {"kp17", "InitParCompo"},
    {"kp17", "CalCompo"},
#ifndef _WIN32
    {"QimTra", "QimTraPlot"},
    // The windows' library, which the plug-in loads beside itself and hands
    // its first window call.
    {"QimTraWindows", "PElectro"},
    {"QimTraWindows", "CreatePlugin"},
    {"QimTraWindows", "QimTraDrawCurves"},
    {"QimTraWindows", "QimTraPlot"},
    {"QimTraWindows", "QimTraExplore"},
    // qimhost's Qt application and the datasheet fit.
    {"qimhostqt", "QimhostQtStart"},
    {"qimhostqt", "QimhostQtEnd"},
    {"qimfit", "QimFitDatasheet"},
#endif
};

class ShippedLibrary : public ::testing::TestWithParam<ShippedEntry> {};

}  // namespace

TEST_P(ShippedLibrary, ExportsTheEntryByName)
{
    const ShippedEntry& row = GetParam();
    const std::string file = platform::SharedLibraryFile(row.library);
    std::string error;
    const platform::ModuleHandle module = platform::LoadModule(qimtest::BinaryPath(file), &error);
    ASSERT_NE(module, 0u) << error;
    void* entry = platform::FindEntry(module, row.entry);
    ASSERT_NE(entry, nullptr) << file << " does not export " << row.entry;
#ifndef _WIN32
    // The library's own definition, not one of a library it links.
    Dl_info info{};
    ASSERT_NE(dladdr(entry, &info), 0);
    const std::string definedIn = info.dli_fname;
    EXPECT_EQ(definedIn.substr(definedIn.rfind('/') + 1), file) << row.entry;
#endif
}

INSTANTIATE_TEST_SUITE_P(EveryLookedUpEntry, ShippedLibrary, ::testing::ValuesIn(kShippedEntries),
                         [](const ::testing::TestParamInfo<ShippedEntry>& info) {
                             return std::string(info.param.library) + "_" + info.param.entry;
                         });
