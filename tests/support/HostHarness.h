// A host for the tests: the library table with the real family libraries, a
// recording message window, and component, line and parameter arrays shared
// the way the host shares them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "contract/SharedArray.h"
#include "contract/UtilTrU4.h"
#include "platform/Module.h"
#include "tests/support/RecordingWindow.h"

namespace qimtest {

// Kind codes the harness gives its libraries (the generator library's is CodeRes).
inline constexpr uint32_t KindQimTra = 0x51540001u;
inline constexpr uint32_t KindQuorvis = 0x51540002u;
inline constexpr uint32_t KindTabor = 0x51540003u;

// Folder of the running test program: every library of the build lies there.
std::string BinaryDir();
std::string BinaryPath(const std::string& fileName);
// The sample database of the repository.
std::string SampleDatabasePath();
// A fresh temporary folder holding a copy of `databaseFile` named DBTrans.xml.
std::string TemporaryDatabaseFolder(const std::string& databaseFile = SampleDatabasePath());

struct LibraryEntry {
    std::u16string name;  // contract name, e.g. u"tabor.dll"
    std::string file;     // file in BinaryDir(), or "" for this program itself
    uint32_t composant;
};

// The default table: qimtra.dll (this program, which links the plug-in's code),
// quorvis.dll, tabor.dll, kp17.dll.
std::vector<LibraryEntry> DefaultLibraries();

class HostHarness {
public:
    explicit HostHarness(const std::vector<LibraryEntry>& libraries = DefaultLibraries());
    ~HostHarness();
    HostHarness(const HostHarness&) = delete;
    HostHarness& operator=(const HostHarness&) = delete;

    RecordingWindow window;  // the host's message window
    RecordingWindow owner;   // the window that owns the library's windows
    TabDll table = nullptr;
    PTAc components = nullptr;
    PTRc lines = nullptr;
    PTPa parameters = nullptr;

    platform::ModuleHandle Handle(std::u16string_view name) const;
    // Points the database library at `folder` (its SetFolderDB).
    void SetDatabaseFolder(const std::string& folder);

    void ResizeComponents(int64_t count);
    void ResizeLines(int64_t count);
    // Prepares component k as the host does before MakeCompo: kind code, record
    // number, default values and a 536-byte data block recorded in RPtr/RLgPtr.
    AComposant& Prepare(int64_t k, uint16_t numCompo, uint32_t kind = KindQimTra);
    double* DataBlock(int64_t k);

private:
    std::vector<platform::ModuleHandle> loaded_;
    std::vector<std::vector<double>> dataBlocks_;
};

// True when this Windows program runs under Wine (whose ntdll says so).
bool UnderWine();

// The line of a DoClick that opens nothing because the host refuses leave: error 1.
std::vector<std::string> RefusedDoClickLines();

// Text helpers for assertions.
std::string Utf8(const char16_t* text);
std::u16string Utf16(const std::string& text);

}  // namespace qimtest
