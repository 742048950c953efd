// qimhost fit FILE: fits a stored transistor to a datasheet (libqimfit), prints
// the table of its points, and adds the record to the database or replaces
// record N with it. A datasheet that is refused, or that the best fit does not
// meet, leaves the database untouched.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

#include "contract/DatabaseExports.h"
#include "contract/FitExports.h"
#include "host/Commands.h"
#include "platform/Program.h"
#include "platform/Text.h"

namespace qimhost {

namespace {

constexpr const char16_t* kDatabaseFile = u"DBTrans.xml";
// How long a change waits for other processes' saves of the same database.
constexpr auto kOvertakenPatience = std::chrono::seconds(5);

// Whether the database library refused a save because another process saved
// the file after this one loaded it (nothing was written then).
bool Overtaken(const std::string& reason)
{
    return reason.find("since it was loaded") != std::string::npos;
}

// The database library's entries the command uses, looked up when it starts.
struct Database {
    LoadDBFn* load = nullptr;
    NumCountDBFn* numCount = nullptr;
    ReadNumDBFn* readNum = nullptr;
    ReadPCharDBFn* readText = nullptr;
    WriteNumDBFn* writeNum = nullptr;
    WritePCharDBFn* writeText = nullptr;
    AppendDBFn* append = nullptr;
    SaveDBFn* save = nullptr;
    CloseDBFn* close = nullptr;
    ErrorDBFn* error = nullptr;

    bool Find(platform::ModuleHandle tabor, std::string* missing)
    {
        auto find = [&]<class Function>(Function*& entry, const char* name) {
            entry = platform::FindEntryAs<Function>(tabor, name);
            if (entry == nullptr && missing->empty())
                *missing = name;
        };
        find(load, "LoadDB");
        find(numCount, "NumCountDB");
        find(readNum, "ReadNumDB");
        find(readText, "ReadPCharDB");
        find(writeNum, "WriteNumDB");
        find(writeText, "WritePCharDB");
        find(append, "AppendDB");
        find(save, "SaveDB");
        find(close, "CloseDB");
        find(error, "ErrorDB");
        return missing->empty();
    }

    // The database library's reason for the last failure.
    std::string Reason() const
    {
        char16_t text[1024] = {};
        error(text, 1024);
        return platform::ToUtf8(text);
    }
};

struct FitOptions {
    std::string file;                // the datasheet
    bool add = false;                // add the fitted record
    std::optional<int32_t> replace;  // replace this record (from 1) with it
    bool dryRun = false;             // fit and report only
};

struct StoredRecord {
    std::vector<double> numbers;  // every numeric field the record has
    std::u16string name, text;
};

struct Output {
    static void Report(void*, const char* line) { std::printf("%s\n", line); }
    static void Error(void*, const char* line) { std::fprintf(stderr, "qimhost: %s\n", line); }
};

int Fail(const std::string& message)
{
    std::fprintf(stderr, "qimhost: %s\n", message.c_str());
    return ExitFailure;
}

// Record `number` of the loaded database, or the reason it cannot be had.
std::optional<StoredRecord> ReadStored(const Database& db, int32_t number, int32_t records, std::string* reason)
{
    if (number < 1 || number > records) {
        *reason = "there is no record " + std::to_string(number) + " (the database holds " +
                  std::to_string(records) + ")";
        return std::nullopt;
    }
    StoredRecord r;
    const int32_t count = db.numCount(number);
    if (count < QimFitFieldCount) {
        *reason = "record " + std::to_string(number) + " has " + std::to_string(count) +
                  " numeric fields, fewer than " + std::to_string(QimFitFieldCount);
        return std::nullopt;
    }
    r.numbers.assign(static_cast<size_t>(count), 0.0);
    char16_t name[QimFitTextUnits] = {}, text[QimFitTextUnits] = {};
    if (!db.readNum(number, r.numbers.data(), count - 1) || !db.readText(number, 1, name) ||
        !db.readText(number, 2, text)) {
        *reason = db.Reason();
        return std::nullopt;
    }
    r.name = name;
    r.text = text;
    return r;
}

// The record (from 1) of the loaded database named `name`, other than
// `except`; 0 when there is none.
int32_t RecordNamed(const Database& db, int32_t records, const char16_t* name, int32_t except)
{
    for (int32_t number = 1; number <= records; ++number) {
        char16_t stored[QimFitTextUnits] = {};
        if (number != except && db.readText(number, 1, stored) && std::u16string_view(stored) == name)
            return number;
    }
    return 0;
}

}  // namespace

int FitCommand(Host& host, const CommandArgs& args)
{
    FitOptions options;
    options.file = args.Argument(0);
    options.add = args.Flag("add");
    options.dryRun = args.Flag("dry-run");
    if (const auto n = args.Count("replace"))
        options.replace = static_cast<int32_t>(*n);
    if (options.add && options.replace)
        return UsageError(args.Which(), "--add and --replace exclude each other");

    const std::string libraryPath = host.LibraryFolder() + "/" + platform::SharedLibraryFile("qimfit");
    std::string loadError;
    const platform::ModuleHandle fitLibrary = platform::LoadModule(libraryPath, &loadError);
    if (fitLibrary == 0)
        return Fail("the fit library cannot be loaded: " + loadError);
    auto* fit = platform::FindEntryAs<QimFitDatasheetFn>(fitLibrary, "QimFitDatasheet");
    if (fit == nullptr)
        return Fail(libraryPath + " has no entry point QimFitDatasheet");
    Database db;
    std::string missing;
    if (!db.Find(host.Library(u"tabor.dll"), &missing))
        return Fail("the database library has no entry point " + missing);

    // The record to replace is read before the fit and starts it.
    std::optional<StoredRecord> stored;
    if (options.replace) {
        int32_t fields = 0;
        const int32_t records = db.load(kDatabaseFile, &fields);
        std::string reason;
        if (records <= 0)
            reason = records == 0 && db.Reason().empty() ? "the database holds no record" : db.Reason();
        else
            stored = ReadStored(db, *options.replace, records, &reason);
        db.close();
        if (!stored)
            return Fail("cannot replace record " + std::to_string(*options.replace) + ": " + reason);
    }

    QimFitRequest request{options.file.c_str(), stored ? stored->numbers.data() : nullptr,
                          stored ? stored->name.c_str() : nullptr, stored ? stored->text.c_str() : nullptr};
    QimFitOutput output{nullptr, &Output::Report, &Output::Error};
    QimFitRecord result{};
    const int32_t outcome = fit(&request, &output, &result);
    std::fflush(stdout);
    if (outcome == QimFitBadInput)
        return ExitUsage;
    if (outcome != QimFitMet) {
        std::fprintf(stderr, "qimhost: the database is left as it is\n");
        return ExitFailure;
    }
    if (options.dryRun || (!options.add && !options.replace)) {
        std::printf("%s: the database is left as it is\n",
                    options.dryRun ? "Dry run" : "Neither --add nor --replace");
        return ExitOk;
    }

    // Load, change one record, save: the library writes the whole file anew
    // and replaces the old one only once the new one is complete. A save that
    // another process's save overtook (the file changed since this load) is
    // tried again on the new file for a few seconds, as a save waits for the
    // folder's lock, before the command gives up.
    const auto deadline = std::chrono::steady_clock::now() + kOvertakenPatience;
    auto pause = std::chrono::milliseconds(5);
    int32_t number = 0;
    for (;;) {
        int32_t fields = 0;
        const int32_t records = db.load(kDatabaseFile, &fields);
        if (records < 0 || (records == 0 && !db.Reason().empty()))
            return Fail("the database cannot be loaded: " + db.Reason());
        // One record to a name: a stored name is replaced only through --replace of its record.
        if (const int32_t named = RecordNamed(db, records, result.name, options.replace.value_or(0))) {
            db.close();
            std::fprintf(stderr, "qimhost: record %d is named \"%s\" already: fit --replace %d replaces it; "
                                 "the database is left as it is\n",
                         named, platform::EscapeControls(platform::ToUtf8(result.name)).c_str(), named);
            return ExitUsage;
        }
        bool written = false;
        if (options.add) {
            number = db.append(result.name, result.text, result.fields, QimFitFieldCount - 1);
            written = number > 0;
        } else {
            number = *options.replace;
            std::string reason;
            std::optional<StoredRecord> now = ReadStored(db, number, records, &reason);
            if (!now) {
                db.close();
                return Fail("cannot replace record " + std::to_string(number) + ": " + reason);
            }
            // The fields past the record's 43 stay as they are.
            std::copy(result.fields, result.fields + QimFitFieldCount, now->numbers.begin());
            written = db.writeNum(number, now->numbers.data(), static_cast<int64_t>(now->numbers.size()) - 1) &&
                      db.writeText(number, 1, result.name) && db.writeText(number, 2, result.text);
        }
        written = written && db.save(kDatabaseFile);
        const std::string reason = written ? "" : db.Reason();
        db.close();
        if (written)
            break;
        if (!Overtaken(reason) || std::chrono::steady_clock::now() + pause > deadline)
            return Fail("the database was not changed: " + reason);
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(200));
    }
    std::printf("%s record %d \"%s\" in %s\n", options.add ? "Added" : "Replaced", number,
                platform::EscapeControls(platform::ToUtf8(result.name)).c_str(),
                host.Options().databaseFolder.empty() ? "the database" : host.Options().databaseFolder.c_str());
    return ExitOk;
}

}  // namespace qimhost
