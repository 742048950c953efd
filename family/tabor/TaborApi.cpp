/*
 * Holds one database in memory and lets callers read, edit, extend and save it by record number.
 * Most entry points pass a lambda to Guarded, which takes the mutex, clears the error text and
 * turns an exception into the entry point's failure value, so the helpers report trouble simply by
 * calling Fail. ErrorDB and PathDB work outside Guarded and leave the stored error as it is. A
 * load must succeed before records can be touched or saved, and edits stay in memory until SaveDB.
 */
#include "family/tabor/TaborApi.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "family/tabor/Database.h"
#include "family/tabor/DatabaseFormat.h"
#include "family/tabor/FileGuard.h"
#include "family/tabor/SaveSteps.h"
#include "platform/Environment.h"
#include "platform/FilePath.h"
#include "platform/FloatState.h"
#include "platform/Text.h"

namespace tabor {
namespace {

// The mutex guards the other members. A successful load sets database and origin together, and
// they are reset together, so a save is not compared with the file of an earlier load.
struct State {
    std::mutex mutex;
    std::optional<Database> database;
    LoadedFile origin;  // the file the database was loaded from, while it is loaded
    std::u16string error;  // empty after a successful operation
    std::optional<std::string> folder;  // set by SetFolderDB
};

// Built on the first call; the language makes other threads wait until that is done.
State& TheState()
{
    static State state;
    return state;
}

// Marks an expected failure: Guarded shows its message as it stands, while other exceptions are
// labelled internal.
class Failure : public std::exception {
public:
    explicit Failure(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

[[noreturn]] void Fail(std::string message)
{
    throw Failure(std::move(message));
}

// Runs one entry point under the lock: the error text is cleared first and set from
// any failure, which becomes the entry point's failure result. The caller's
// floating-point state is kept (the number conversions run with the library's own).
template <class Result, class Body>
Result Guarded(const char* entry, Result failure, Body&& body) noexcept
{
    const platform::FloatStateScope callerFloatState;
    try {
        State& state = TheState();
        std::lock_guard<std::mutex> lock(state.mutex);
        // The inner try lies within the lock's scope, so the error text is written while the mutex
        // is still held. The outer one catches what locking or building that text may throw,
        // because an exception leaving a noexcept function would end the process.
        try {
            state.error.clear();
            return body(state);
        } catch (const Failure& failed) {
            state.error = platform::FromUtf8(std::string(entry) + ": " + failed.what());
        } catch (const std::exception& fault) {
            state.error = platform::FromUtf8(std::string(entry) + ": internal failure: " + fault.what());
        } catch (...) {
            state.error = platform::FromUtf8(std::string(entry) + ": internal failure");
        }
    } catch (...) {
    }
    return failure;
}

// A name that names its folder itself ("/x", and on Windows "C:\\x", "\\\\server\\x").
bool IsAbsolute(const std::string& fileName)
{
    if (!fileName.empty() && fileName.front() == '/')
        return true;
#ifdef _WIN32
    if (!fileName.empty() && fileName.front() == '\\')
        return true;
    // The cast matters because isalpha is undefined for negative values, which the bytes of a
    // non-ASCII UTF-8 name can be where char is signed.
    if (fileName.size() >= 3 && std::isalpha(static_cast<unsigned char>(fileName[0])) && fileName[1] == ':' &&
        (fileName[2] == '\\' || fileName[2] == '/'))
        return true;
#endif
    return false;
}

// The folder from SetFolderDB wins over TABOR_DB_DIR; with neither, the name stays relative to the
// process's current folder. The caller must hold the mutex, as state.folder is read here.
std::string Resolve(const State& state, const std::string& fileName)
{
    if (IsAbsolute(fileName))
        return fileName;
    std::string folder;
    if (state.folder) {
        folder = *state.folder;
    } else if (const std::optional<std::string> fromEnvironment = platform::EnvironmentVariable("TABOR_DB_DIR")) {
        folder = *fromEnvironment;
    }
    // Trailing slashes go, but a lone "/" stays, since it is the root: "/data//" and "a.xml" give
    // "/data/a.xml", and "/" gives "/a.xml".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return fileName;
    return folder == "/" ? "/" + fileName : folder + "/" + fileName;
}

std::string FileNameOf(const char16_t* fileName)
{
    if (fileName == nullptr || fileName[0] == u'\0')
        Fail("no file name given");
    return platform::ToUtf8(fileName);
}

// Records are numbered from 1. The reference points into the vector, which an append may
// reallocate, so it must not be kept beyond the lock.
Record& FindRecord(State& state, int32_t record)
{
    if (!state.database)
        Fail("no database is loaded");
    const size_t count = state.database->records.size();
    if (record < 1 || static_cast<size_t>(record) > count)
        Fail("record " + std::to_string(record) + " does not exist (the database has " + std::to_string(count) +
             " records)");
    return state.database->records[static_cast<size_t>(record) - 1];
}

// A text cut to at most `units` units without separating the halves of a surrogate pair.
std::u16string_view CutText(std::u16string_view text, size_t units)
{
    // With a limit of 126 and a high surrogate at index 125, a longer text is cut to 125 units. A
    // text that fits is left alone, whatever its last unit.
    size_t n = std::min(text.size(), units);
    if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
        --n;
    return text.substr(0, n);
}

// A caller's buffer of numbers, Numbers[0..HighIndex], as readers and writers take it.
void CheckNumbers(const double* numbers, int64_t highIndex)
{
    if (numbers == nullptr)
        Fail("no buffer given");
    // Index 0 already means one number, so an empty list cannot be passed.
    if (highIndex < 0)
        Fail("highest index " + std::to_string(highIndex) + " is negative");
}

// Numbers handed to a writer: Numbers[0..HighIndex].
std::vector<double> NumbersOf(const double* numbers, int64_t highIndex)
{
    CheckNumbers(numbers, highIndex);
    // Tested before the copy, so an index above 1048575 is refused without reading the caller's
    // buffer.
    if (highIndex >= kMaxFields)
        Fail("highest index " + std::to_string(highIndex) + " exceeds the limit of " +
             std::to_string(kMaxFields - 1));
    return std::vector<double>(numbers, numbers + highIndex + 1);
}

// A text handed to a writer (null stands for the empty text). A lone surrogate would
// not survive the file's UTF-8, so the text is refused rather than changed on save.
std::u16string TextArgument(const char16_t* text, const char* what)
{
    if (text == nullptr)
        return {};
    std::u16string value(text);
    for (size_t k = 0; k < value.size(); ++k) {
        const char16_t unit = value[k];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // D83D DE00 passes as one pair and both units are skipped; DE00 D83D fails at unit 1,
        // counted from 1.
        if (high && k + 1 < value.size() && value[k + 1] >= 0xDC00 && value[k + 1] <= 0xDFFF) {
            ++k;
            continue;
        }
        if (high || low)
            Fail(std::string("the ") + what + " holds a lone surrogate at unit " + std::to_string(k + 1));
    }
    return value;
}

// Text field `field` of a record as ReadPCharDB and WritePCharDB number them.
struct TextField {
    // Refers to the record's own string, so assigning through it edits the database.
    std::u16string& text;
    const char* what;
};

TextField TextFieldOf(Record& record, int32_t field)
{
    if (field != 1 && field != 2)
        Fail("text field " + std::to_string(field) + " does not exist (1 = name, 2 = description)");
    return field == 1 ? TextField{record.name, "name"} : TextField{record.text, "description"};
}

// Copies `text` into a caller's buffer of `size` units, cut before a surrogate
// pair rather than through it; returns the full length.
int32_t CopyText(std::u16string_view text, char16_t* buffer, int32_t size)
{
    // Taken before the cut, so the caller can tell from the result that the buffer was too small.
    const size_t full = text.size();
    // One unit is kept for the terminator: a size of 10 leaves room for 9 units of text.
    if (size > 0)
        text = CutText(text, static_cast<size_t>(size) - 1);
    platform::CopyBounded(buffer, size, text);
    return static_cast<int32_t>(std::min<size_t>(full, INT32_MAX));
}

}  // namespace

int32_t LoadDB(const char16_t* fileName, int32_t* fieldCount)
{
    // Set before anything can fail, so the caller finds 0 after a failed load.
    if (fieldCount != nullptr)
        *fieldCount = 0;
    return Guarded("LoadDB", int32_t{0}, [&](State& state) {
        // The old database goes first: a failed load leaves none loaded, not the previous one.
        state.database.reset();
        state.origin = LoadedFile();
        const std::string path = Resolve(state, FileNameOf(fileName));
        Database loaded;
        LoadedFile origin;
        std::string error;
        if (!LoadDatabase(path, &loaded, &error, &origin))
            Fail(error);
        const size_t records = loaded.records.size();
        const size_t fields = loaded.FieldCount();
        // Both counts are returned as int32_t, so larger ones are refused before the state
        // changes. A database without records also returns 0; the empty error text tells it from a
        // failure.
        if (records > INT32_MAX || fields > INT32_MAX)
            Fail(Quoted(path) + " is too large");
        state.database = std::move(loaded);
        state.origin = std::move(origin);
        if (fieldCount != nullptr)
            *fieldCount = static_cast<int32_t>(fields);
        return static_cast<int32_t>(records);
    });
}

bool ReadNumDB(int32_t record, double* numbers, int64_t highIndex)
{
    return Guarded("ReadNumDB", false, [&](State& state) {
        CheckNumbers(numbers, highIndex);
        const std::vector<double>& source = FindRecord(state, record).numbers;
        const size_t wanted = static_cast<size_t>(highIndex) + 1;
        // For a record of 3 numbers and a highest index of 4, 3 are copied and 2 zeros follow; a
        // longer record is cut to 5.
        const size_t copied = std::min(source.size(), wanted);
        std::copy_n(source.begin(), copied, numbers);
        std::fill(numbers + copied, numbers + wanted, 0.0);
        return true;
    });
}

int32_t NumCountDB(int32_t record)
{
    // Failure is -1 because 0 is a valid count for a record without numbers.
    return Guarded("NumCountDB", int32_t{-1}, [&](State& state) {
        const size_t count = FindRecord(state, record).numbers.size();
        return static_cast<int32_t>(std::min<size_t>(count, INT32_MAX));
    });
}

bool ReadPCharDB(int32_t record, int32_t field, char16_t* buffer)
{
    return Guarded("ReadPCharDB", false, [&](State& state) {
        if (buffer == nullptr)
            Fail("no buffer given");
        // Emptied first, so a wrong record or field number leaves the caller an empty text.
        buffer[0] = u'\0';
        const TextField found = TextFieldOf(FindRecord(state, record), field);
        // The buffer must hold 127 units, terminator included, since no size is passed in.
        platform::CopyBounded(buffer, kTextFieldUnits + 1, CutText(found.text, kTextFieldUnits));
        return true;
    });
}

bool WriteNumDB(int32_t record, const double* numbers, int64_t highIndex)
{
    return Guarded("WriteNumDB", false, [&](State& state) {
        // The whole list is replaced, not merged. It is checked and copied first, so a refused
        // call leaves the record as it was.
        std::vector<double> values = NumbersOf(numbers, highIndex);
        FindRecord(state, record).numbers = std::move(values);
        return true;
    });
}

int32_t AppendDB(const char16_t* name, const char16_t* text, const double* numbers, int64_t highIndex)
{
    return Guarded("AppendDB", int32_t{0}, [&](State& state) {
        if (!state.database)
            Fail("no database is loaded");
        if (state.database->records.size() >= static_cast<size_t>(INT32_MAX))
            Fail("the database already holds the largest number of records");
        // All three arguments are checked and copied before the record is added, so a refused one
        // adds nothing.
        Record added{TextArgument(name, "name"), TextArgument(text, "text"), NumbersOf(numbers, highIndex)};
        state.database->records.push_back(std::move(added));
        return static_cast<int32_t>(state.database->records.size());
    });
}

bool WritePCharDB(int32_t record, int32_t field, const char16_t* text)
{
    return Guarded("WritePCharDB", false, [&](State& state) {
        const TextField target = TextFieldOf(FindRecord(state, record), field);
        // TextArgument may throw before the assignment, which then leaves the old text in place; a
        // null text empties the field.
        target.text = TextArgument(text, target.what);
        return true;
    });
}

bool SaveDB(const char16_t* fileName)
{
    return Guarded("SaveDB", false, [&](State& state) {
        const std::string path = Resolve(state, FileNameOf(fileName));
        if (!state.database)
            Fail("no database is loaded");
        SystemSaveSteps steps;
        std::string error;
        // The origin goes along so that saving onto the loaded file can be checked against what
        // was loaded.
        if (!SaveDatabase(path, *state.database, steps, &error, &state.origin))
            Fail(error);
        return true;
    });
}

void CloseDB()
{
    // Drops unsaved edits and succeeds even with nothing loaded; the folder setting stays.
    Guarded("CloseDB", false, [](State& state) {
        state.database.reset();
        state.origin = LoadedFile();
        return true;
    });
}

int32_t ErrorDB(char16_t* buffer, int32_t size)
{
    // Guarded would clear the very text that is to be returned, so the lock is taken here
    // directly.
    try {
        State& state = TheState();
        std::lock_guard<std::mutex> lock(state.mutex);
        return CopyText(state.error, buffer, size);
    } catch (...) {
        return 0;
    }
}

int32_t PathDB(const char16_t* fileName, char16_t* buffer, int32_t size)
{
    try {
        if (fileName == nullptr || fileName[0] == u'\0')
            return 0;
        std::error_code failure;
        const std::filesystem::path path =
            std::filesystem::absolute(platform::PathFromUtf8(ResolvePath(platform::ToUtf8(fileName))), failure);
        if (failure)
            return 0;
        // The path is normalised by its text alone: "." and ".." are folded without following
        // symbolic links.
        return CopyText(platform::FromUtf8(platform::Utf8FromPath(path.lexically_normal())), buffer, size);
    } catch (...) {
        return 0;
    }
}

void SetFolderDB(const char16_t* folder)
{
    Guarded("SetFolderDB", false, [&](State& state) {
        // Null or empty hands the choice back to TABOR_DB_DIR. The loaded database is not
        // affected, only names resolved later.
        if (folder == nullptr || folder[0] == u'\0')
            state.folder.reset();
        else
            state.folder = platform::ToUtf8(folder);
        return true;
    });
}

std::string ResolvePath(const std::string& fileName)
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return Resolve(state, fileName);
}

}  // namespace tabor
