/*
 * Sets up the surroundings a plug-in runs in and takes them down again. Start runs three steps in
 * a fixed order: loading the libraries fills the shared table, the database folder is passed on
 * through a library found in that table, and registration then hands the table to the plug-in and
 * collects its tool object and identity. The first step that fails stops the rest and leaves its
 * reason in *error. The arrays shared with the plug-in are raw SharedArray pointers owned here, so
 * each replacement must release the old array and the destructor releases the last one.
 */
#include "host/Host.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "contract/DatabaseExports.h"
#include "contract/MathExports.h"
#include "contract/PluginExports.h"
#include "platform/FilePath.h"
#include "platform/Program.h"
#include "platform/Text.h"

namespace qimhost {

namespace {

const std::string kPluginFile = platform::SharedLibraryFile("QimTra");

// Reads a text whose first byte is its length: the bytes 3, 'a', 'b', 'c' give "abc", and a first
// byte of 0 gives an empty string. No terminator is needed.
std::string ShortString(const uint8_t* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// Makes a new array and copies the elements that stay: going from 3 to 5 copies 3, going from 5 to
// 2 copies 2. The copy is bytewise and runs no constructors, so T must be trivially copyable.
template <class T>
void Resize(T*& elements, int64_t count)
{
    T* fresh = SharedArray<T>::Create(count);
    const int64_t kept = std::min(count, SharedArray<T>::Count(elements));
    if (kept > 0)
        std::memcpy(static_cast<void*>(fresh), elements, static_cast<size_t>(kept) * sizeof(T));
    // Released only after the copy, which reads from it.
    SharedArray<T>::Release(elements);
    elements = fresh;
}

}  // namespace

const std::vector<LibraryFile>& FamilyLibraries()
{
    // Built on the first call and shared afterwards. LoadLibraries walks it from the front, so
    // this order is also the order of the table.
    static const std::vector<LibraryFile> libraries = {
        {u"qimtra.dll", kPluginFile, KindQimTra, true},
        {u"quorvis.dll", platform::SharedLibraryFile("quorvis"), KindQuorvis, false},
        {u"tabor.dll", platform::SharedLibraryFile("tabor"), KindTabor, false},
        {u"kp17.dll", platform::SharedLibraryFile("kp17"), KindKp17, false},
    };
    return libraries;
}

std::string ExecutableFolder()
{
    const std::string self = platform::ProgramPath();
    // "/opt/q/bin/qimhost" gives "/opt/q/bin"; an unknown program path falls back to the current
    // folder.
    return self.empty() ? std::string(".") : platform::Utf8FromPath(platform::PathFromUtf8(self).parent_path());
}

std::string DefaultLibraryFolder()
{
    const std::string beside = ExecutableFolder();
#ifdef QIMHOST_LIBRARY_DIR
    // An installed qimhost: bin/ beside lib/qimtra/.
    std::error_code failure;
    // A plug-in beside the program wins over an installed one. With an error_code the check
    // returns false instead of throwing, so a folder that cannot be examined counts as one without
    // the plug-in.
    if (!std::filesystem::exists(platform::PathFromUtf8(beside + "/" + kPluginFile), failure)) {
        // Dots are resolved in the text alone: "/usr/bin" with a setting of "../lib/qimtra" would
        // give "/usr/lib/qimtra".
        const std::string installed =
            platform::Utf8FromPath((platform::PathFromUtf8(beside) / QIMHOST_LIBRARY_DIR).lexically_normal());
        if (std::filesystem::exists(platform::PathFromUtf8(installed + "/" + kPluginFile), failure))
            return installed;
    }
#endif
    // Also the answer when neither place has the plug-in, so the later load error names this
    // folder.
    return beside;
}

// options_ is declared before messages_ and so is initialised first; messages_ depends on that
// when it reads options_.verbose.
Host::Host(HostOptions options) : options_(std::move(options)), messages_(stderr, options_.verbose)
{
    libraryFolder_ = options_.libraryFolder.empty() ? DefaultLibraryFolder() : options_.libraryFolder;
    parameters_ = SharedArray<double>::Create(ParameterCount);
    parameters_[ParamNewtonLimit] = 100;
    parameters_[ParamPrecision] = 1e-6;
}

Host::~Host()
{
    // tool_ is still null when Start did not get as far as CreatePlugin.
    if (tool_ != nullptr)
        tool_->vtable->Release(tool_);
    SharedArray<TabLibDll>::Release(table_);
    SharedArray<AComposant>::Release(components_);
    SharedArray<RComposant>::Release(lines_);
    SharedArray<double>::Release(parameters_);
    // The libraries stay loaded until the process ends, as a host's plug-ins do:
    // their windows and resources may outlive this object during exit.
}

bool Host::Start(std::string* error)
{
    return LoadLibraries(error) && ApplyDatabaseFolder(error) && Register(error);
}

// Collects the libraries that load, then builds the table in one go. With all four found the table
// has five entries, the host's own included; with one optional library missing it has four.
bool Host::LoadLibraries(std::string* error)
{
    struct Loaded {
        std::u16string name;
        platform::ModuleHandle handle;
        uint32_t kind;
    };
    // Entry 0 is the host itself; the plug-in looks for its own entry from entry 1 on.
    std::vector<Loaded> loaded{{u"qimhost", platform::ThisProgram(), 0}};
    for (const LibraryFile& library : FamilyLibraries()) {
        const std::string path = libraryFolder_ + "/" + library.file;
        std::string why;
        const platform::ModuleHandle handle = platform::LoadModule(path, &why);
        if (handle == 0) {
            if (library.required) {
                *error = "cannot load the plug-in " + path + ": " + why +
                         " (use --libdir FOLDER to name the folder of the libraries)";
                return false;
            }
            // Left out of the table: an entry with handle 0 would end it.
            std::fprintf(stderr, "qimhost: warning: %s not loaded: %s\n", library.file.c_str(), why.c_str());
            continue;
        }
        // Kept apart from the table because PluginEntry looks up every entry point on this handle.
        if (library.required)
            plugin_ = handle;
        loaded.push_back({library.name, handle, library.kind});
    }
    // Sized only now, so that a skipped library leaves no gap.
    table_ = SharedArray<TabLibDll>::Create(static_cast<int64_t>(loaded.size()));
    for (size_t k = 0; k < loaded.size(); ++k) {
        // Library() reads the name back with the same field size of 17; the two must change
        // together.
        platform::SetFieldText(table_[k].Name, 17, loaded[k].name);
        table_[k].Handle = loaded[k].handle;
        table_[k].Composant = loaded[k].kind;
    }
    return true;
}

// Needs the table from LoadLibraries to find the database library. The folder is checked first, so
// a mistyped one is reported as such even when that library is not loaded.
bool Host::ApplyDatabaseFolder(std::string* error)
{
    if (options_.databaseFolder.empty())
        return true;
    std::error_code failure;
    if (!std::filesystem::is_directory(platform::PathFromUtf8(options_.databaseFolder), failure)) {
        *error = "--db " + options_.databaseFolder + ": no such folder";
        return false;
    }
    auto* setFolder = platform::FindEntryAs<SetFolderDBFn>(Library(u"tabor.dll"), "SetFolderDB");
    if (setFolder == nullptr) {
        *error = "--db " + options_.databaseFolder + ": the database library " + platform::SharedLibraryFile("tabor") +
                 " is not loaded or has no SetFolderDB";
        return false;
    }
    // Absolute, so that the choice holds whatever the current folder becomes.
    const std::string folder =
        platform::Utf8FromPath(std::filesystem::absolute(platform::PathFromUtf8(options_.databaseFolder), failure)
                                   .lexically_normal());
    // failure now holds the outcome of absolute(); if that failed, the folder is passed as the
    // user gave it. The converted text is a temporary that lives only until this call returns.
    setFolder(platform::FromUtf8(failure ? options_.databaseFolder : folder).c_str());
    return true;
}

// Looks up and checks all six entries before calling the first, so a plug-in that lacks one is
// refused before any of its entries has run.
bool Host::Register(std::string* error)
{
    auto* electro = PluginEntry<PElectroFn>("PElectro");
    auto* create = PluginEntry<CreatePluginEntry>("CreatePlugin");
    auto* identity = PluginEntry<IdentityFn>("Identity");
    auto* typOp = PluginEntry<GetTypOpFn>("GetTypOp");
    auto* area = PluginEntry<AreaCompoFn>("AreaCompo");
    auto* rIn = PluginEntry<RInCompoFn>("RInCompo");
    // The casts to void* only let one loop test functions of different types; the first missing
    // one is named.
    for (auto [entry, name] : {std::pair<void*, const char*>{reinterpret_cast<void*>(electro), "PElectro"},
                               {reinterpret_cast<void*>(create), "CreatePlugin"},
                               {reinterpret_cast<void*>(identity), "Identity"},
                               {reinterpret_cast<void*>(typOp), "GetTypOp"},
                               {reinterpret_cast<void*>(area), "AreaCompo"},
                               {reinterpret_cast<void*>(rIn), "RInCompo"}}) {
        if (entry == nullptr) {
            *error = MissingEntry(name);
            return false;
        }
    }

    // Comes before CreatePlugin, so the plug-in has its windows, language and table when it is
    // asked for a tool object.
    electro(owner_.Handle(), messages_.Handle(), options_.language, &table_);

    create(&tool_);
    if (tool_ == nullptr) {
        *error = "CreatePlugin gave no tool object";
        return false;
    }
    const char16_t* caption = tool_->vtable->Caption(tool_);
    registration_.caption = caption != nullptr ? std::u16string(caption, platform::BoundedLength(caption, 256)) : u"";
    platform::BitmapImage bitmap;
    // A bitmap that cannot be read does not fail the registration; width and height stay 0.
    if (platform::ReadBitmap(tool_->vtable->Bitmap(tool_), &bitmap)) {
        registration_.bitmapWidth = bitmap.width;
        registration_.bitmapHeight = bitmap.height;
    }

    // Each buffer has room for a length byte and 255 characters, the limit passed to Identity. The
    // zero fill makes a text that is left unwritten read as empty.
    uint8_t texts[5][256] = {};
    identity(texts[0], 255, texts[1], 255, texts[2], 255, texts[3], 255, texts[4], 255);
    registration_.description = ShortString(texts[0]);
    registration_.author = ShortString(texts[1]);
    registration_.version = ShortString(texts[2]);
    registration_.webAddress = ShortString(texts[3]);
    registration_.moduleName = ShortString(texts[4]);
    registration_.typOp = typOp();
    registration_.dataBlockSize = area(0, 0, 0, 0);
    registration_.rIn = rIn(0, 0, 0, 0);
    return true;
}

std::string Host::MissingEntry(const char* name) const
{
    return std::string(kPluginFile) + " (" + libraryFolder_ + ") has no entry point " + name;
}

bool Host::ReadNumber(const std::string& text, double* value, std::string* error) const
{
    auto* read = platform::FindEntryAs<StrQimToFloatFn>(Library(u"quorvis.dll"), "StrQimToFloat");
    if (read == nullptr) {
        *error = "the math library " + platform::SharedLibraryFile("quorvis") +
                 " is not loaded or has no StrQimToFloat: numbers cannot be read";
        return false;
    }
    *value = read(platform::FromUtf8(text).c_str());
    // *value is already overwritten here, so after a false result from this line it holds a NaN or
    // an infinity.
    return std::isfinite(*value);
}

// Tests stderr and not stdout, so a command whose output is piped can still show its bar.
bool Host::ShowsProgress() const { return options_.progress || isatty(STDERR_FILENO) == 1; }

// 0 can stand for "not found" because LoadLibraries adds no entry for a library whose handle is 0.
platform::ModuleHandle Host::Library(std::u16string_view name) const
{
    for (int64_t k = 0; k < SharedArray<TabLibDll>::Count(table_); ++k)
        if (platform::FieldText(table_[k].Name, 17) == name)
            return table_[k].Handle;
    return 0;
}

// Replaces the array even when the count is unchanged, so references into Components() must be
// taken again afterwards.
void Host::ResizeComponents(int64_t count) { Resize(components_, count); }

void Host::ResizeLines(int64_t count) { Resize(lines_, count); }

double* Host::NewDataBlock(int32_t bytes)
{
    // Rounds up to whole doubles: with 8-byte doubles, 20 bytes give (20 + 7) / 8 = 3. A negative
    // size counts as 0.
    const size_t count = (static_cast<size_t>(std::max(bytes, 0)) + sizeof(double) - 1) / sizeof(double);
    // At least one element is made even for size 0. When the vector grows, only the owning
    // pointers move, so blocks handed out earlier keep their addresses.
    dataBlocks_.push_back(std::make_unique<double[]>(std::max<size_t>(count, 1)));
    return dataBlocks_.back().get();
}

void Host::ClickTool()
{
    // The plug-in gets the addresses of the array pointers and can replace the arrays, so callers
    // should read them anew after a click.
    if (tool_ != nullptr)
        tool_->vtable->DoClick(tool_, owner_.Handle(), 0, &components_, &table_, &parameters_, nullptr);
}

}  // namespace qimhost
