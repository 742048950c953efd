/*
 * Builds the host side that the plug-in's tests run against. The constructor loads the libraries
 * from the test program's own folder and enters their handles in the shared table, through which
 * Handle and SetDatabaseFolder later find them by name. Component tests call ResizeComponents
 * first and then Prepare for each component, which ties it to a data block owned by the harness.
 * The destructor releases the shared arrays and then unloads what the constructor loaded. The free
 * functions supply paths, temporary databases and text conversions.
 */
#include "tests/support/HostHarness.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/Program.h"
#include "platform/Text.h"
#include "tests/support/TemporaryFolder.h"

namespace qimtest {

std::string BinaryDir()
{
    const std::string self = platform::ProgramPath();
    // Without a known program path the current folder stands in.
    return self.empty() ? std::string(".") : std::filesystem::path(self).parent_path().string();
}

std::string BinaryPath(const std::string& fileName) { return BinaryDir() + "/" + fileName; }

std::string SampleDatabasePath() { return std::string(QIM_SOURCE_DIR) + "/examples/DBTrans.xml"; }

std::string TemporaryDatabaseFolder(const std::string& databaseFile)
{
    const std::string folder = MakeTemporaryFolder("qimtest");
    // copy_file throws when the source is missing, so a test never goes on with an empty folder.
    std::filesystem::copy_file(databaseFile, std::filesystem::path(folder) / "DBTrans.xml");
    return folder;
}

std::vector<LibraryEntry> DefaultLibraries()
{
    // The empty file name makes the constructor use this program's own handle instead of loading a
    // library.
    return {{u"qimtra.dll", "", KindQimTra},
            {u"quorvis.dll", platform::SharedLibraryFile("quorvis"), KindQuorvis},
            {u"tabor.dll", platform::SharedLibraryFile("tabor"), KindTabor},
            {u"kp17.dll", platform::SharedLibraryFile("kp17"), CodeRes}};
}

HostHarness::HostHarness(const std::vector<LibraryEntry>& libraries)
{
    // One entry more than there are libraries; the loop below leaves the last one as Create made
    // it.
    table = SharedArray<TabLibDll>::Create(static_cast<int64_t>(libraries.size()) + 1);
    for (size_t k = 0; k < libraries.size(); ++k) {
        const LibraryEntry& library = libraries[k];
        platform::ModuleHandle handle = 0;
        if (library.file.empty()) {
            handle = platform::ThisProgram();  // not loaded here, so not unloaded either
        } else {
            std::string error;
            handle = platform::LoadModule(BinaryPath(library.file), &error);
            // A library that fails to load fails the test but does not stop the constructor; its
            // entry keeps the handle 0. ASSERT macros cannot be used in a constructor, as they
            // return.
            if (handle == 0)
                ADD_FAILURE() << "cannot load " << library.file << ": " << error;
            loaded_.push_back(handle);
        }
        TabLibDll& entry = table[k];
        platform::SetFieldText(entry.Name, 17, library.name);
        entry.Handle = handle;
        entry.Composant = library.composant;
    }
    // Entry 6 of the host's parameter block and beyond are not used here.
    parameters = SharedArray<double>::Create(10);
    parameters[3] = 100;     // Newton iterations per point
    parameters[5] = 1e-6;    // Newton precision
}

HostHarness::~HostHarness()
{
    // Members are destroyed after this body, so both windows still exist while the libraries are
    // being unloaded.
    SharedArray<TabLibDll>::Release(table);
    SharedArray<AComposant>::Release(components);
    SharedArray<RComposant>::Release(lines);
    SharedArray<double>::Release(parameters);
    for (platform::ModuleHandle handle : loaded_)
        platform::UnloadModule(handle);
}

platform::ModuleHandle HostHarness::Handle(std::u16string_view name) const
{
    // The width 17 is the one the constructor wrote the names with. The first match wins, and an
    // unknown name gives 0.
    for (int64_t k = 0; k < SharedArray<TabLibDll>::Count(table); ++k)
        if (platform::FieldText(table[k].Name, 17) == name)
            return table[k].Handle;
    return 0;
}

void HostHarness::SetDatabaseFolder(const std::string& folder)
{
    using SetFolderFn = void(const char16_t*);
    auto* set = platform::FindEntryAs<SetFolderFn>(Handle(u"tabor.dll"), "SetFolderDB");
    // A failed assertion leaves only this function; the calling test runs on with the folder not
    // set.
    ASSERT_NE(set, nullptr) << "the database library has no SetFolderDB";
    set(platform::FromUtf8(folder).c_str());
}

void HostHarness::ResizeComponents(int64_t count)
{
    SharedArray<AComposant>::Reset(components, count);
    // This drops the earlier data blocks, so an RPtr from a former Prepare is no longer valid and
    // Prepare has to run again for each component in use.
    dataBlocks_.assign(static_cast<size_t>(count), {});
}

void HostHarness::ResizeLines(int64_t count) { SharedArray<RComposant>::Reset(lines, count); }

// Needs a ResizeComponents that covers k beforehand; otherwise the at() on the data blocks throws
// std::out_of_range.
AComposant& HostHarness::Prepare(int64_t k, uint16_t numCompo, uint32_t kind)
{
    AComposant& component = SharedArray<AComposant>::At(components, k);
    component.RComposant = kind;
    component.RNumCompo = numCompo;
    component.RangCompo = static_cast<uint16_t>(k);
    platform::SetFieldText(component.ADonne[0], 16, u"EBCS");
    for (int v = 1; v <= 5; ++v)
        platform::SetFieldText(component.ADonne[v], 16, u"0");
    // The size is in bytes and the block holds doubles: 536 bytes make 67 of them. The block is
    // filled before its address is taken, because assign may move the storage.
    dataBlocks_.at(static_cast<size_t>(k)).assign(TailleDpt / sizeof(double), 0.0);
    component.RPtr = dataBlocks_[static_cast<size_t>(k)].data();
    component.RLgPtr = TailleDpt;
    return component;
}

// Until Prepare has run for k the block is empty and the pointer must not be read through.
double* HostHarness::DataBlock(int64_t k) { return dataBlocks_.at(static_cast<size_t>(k)).data(); }

bool UnderWine()
{
#ifdef _WIN32
    // Wine's ntdll exports this function and that of Windows does not, so finding it is enough; it
    // is not called.
    return platform::FindEntry(platform::LoadModule("ntdll.dll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

std::vector<std::string> RefusedDoClickLines() { return {"0101;QimTra.dll; r1<>1, error = 1"}; }

std::string Utf8(const char16_t* text)
{
    // A null pointer gives the empty string, so an assertion can take a text that was never set.
    return text == nullptr ? std::string() : platform::ToUtf8(text);
}

std::u16string Utf16(const std::string& text) { return platform::FromUtf8(text); }

}  // namespace qimtest
