// qimhost's host: loads the plug-in and the family libraries from its own
// folder, fills the library table, owns the message window, the component and
// line arrays and the parameter block, and registers the transistor kind.
// Every call into the plug-in goes through an entry point looked up by name on
// the loaded libQimTra.so; qimhost never links the plug-in's code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/MessageWindow.h"
#include "contract/ToolInterface.h"
#include "contract/SharedArray.h"
#include "contract/UtilTrU4.h"
#include "platform/Module.h"

namespace qimhost {

// Kind codes the host gives the family's libraries; kp17's is the resistor kind.
inline constexpr uint32_t KindQimTra = 0x51540001u;
inline constexpr uint32_t KindQuorvis = 0x51540002u;
inline constexpr uint32_t KindTabor = 0x51540003u;
inline constexpr uint32_t KindKp17 = CodeRes;

// Entries of the parameter block that the plug-in reads.
inline constexpr int ParamNewtonLimit = 3;  // largest number of Newton iterations per point
inline constexpr int ParamPrecision = 5;    // precision of the Newton step
inline constexpr int ParameterCount = 8;

struct HostOptions {
    uint16_t language = 9;
    std::string databaseFolder;  // empty: the database library's own choice (TABOR_DB_DIR, then ".")
    std::string libraryFolder;   // empty: the folder qimhost lies in
    bool verbose = false;        // the plug-in's information lines too, not only its errors
    bool progress = false;       // progress bars also on a stderr that is not a terminal
};

// One library the host loads: its contract name in the table, its file, its kind.
struct LibraryFile {
    std::u16string name;
    std::string file;
    uint32_t kind;
    bool required;
};
const std::vector<LibraryFile>& FamilyLibraries();

// What the plug-in told the host when it registered.
struct Registration {
    std::string description, author, version, webAddress, moduleName;  // Identity
    uint16_t typOp = 0;
    int32_t dataBlockSize = 0;  // AreaCompo
    int32_t rIn = 0;            // RInCompo
    std::u16string caption;     // the tool's caption
    int32_t bitmapWidth = 0, bitmapHeight = 0;
};

class Host {
public:
    explicit Host(HostOptions options);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Loads the libraries, hands the table to the plug-in (PElectro), obtains the
    // tool object and registers the kind. False with a message in *error when
    // the plug-in or one of its registration entries cannot be had.
    bool Start(std::string* error);

    // An entry point of the plug-in, looked up now; null when missing.
    template <class Function>
    Function* PluginEntry(const char* name) const
    {
        return platform::FindEntryAs<Function>(plugin_, name);
    }
    // "libQimTra.so (FOLDER) has no entry point NAME": the message for a missing one.
    std::string MissingEntry(const char* name) const;

    // A number text read by the math library's StrQimToFloat ("10m", "600mA").
    // False when it is no finite number; also when the math library lacks the
    // entry, with the reason in *error (left untouched otherwise).
    bool ReadNumber(const std::string& text, double* value, std::string* error) const;
    // Whether progress bars go to stderr: a terminal, or --progress.
    bool ShowsProgress() const;

    // The handle of the library with this contract name ("tabor.dll"), 0 if not loaded.
    platform::ModuleHandle Library(std::u16string_view name) const;

    const HostOptions& Options() const { return options_; }
    const std::string& LibraryFolder() const { return libraryFolder_; }
    uint16_t Language() const { return options_.language; }
    const Registration& Registered() const { return registration_; }

    MessageWindow& Messages() { return messages_; }
    HostWindow* Owner() { return owner_.Handle(); }
    TabDll& Table() { return table_; }
    PTAc& Components() { return components_; }
    PTRc& Lines() { return lines_; }
    PTPa& Parameters() { return parameters_; }
    ToolObject* Tool() { return tool_; }

    // Resizes the component or line array, keeping the elements that stay.
    void ResizeComponents(int64_t count);
    void ResizeLines(int64_t count);
    // A zero-filled data block for a placed component; it lives as long as the host.
    double* NewDataBlock(int32_t bytes);

    // What the host does when the user picks the tool: DoClick on the tool object.
    void ClickTool();

private:
    bool LoadLibraries(std::string* error);
    bool ApplyDatabaseFolder(std::string* error);
    bool Register(std::string* error);

    HostOptions options_;
    std::string libraryFolder_;
    MessageWindow messages_;
    OwnerWindow owner_;
    platform::ModuleHandle plugin_ = 0;
    TabDll table_ = nullptr;
    PTAc components_ = nullptr;
    PTRc lines_ = nullptr;
    PTPa parameters_ = nullptr;
    ToolVariable tool_ = nullptr;
    Registration registration_;
    std::vector<std::unique_ptr<double[]>> dataBlocks_;
};

// The folder of the running program.
std::string ExecutableFolder();
// Where the libraries are looked for without --libdir: beside qimhost, else
// (an installed qimhost) in the library folder of the installation.
std::string DefaultLibraryFolder();

}  // namespace qimhost
