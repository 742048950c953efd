#include "plugin/DatabaseLibrary.h"

#include <array>
#include <string>

#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "platform/Module.h"
#include "platform/Text.h"

namespace qimtra {

namespace {

// The caller must name the signature that belongs to the entry, since a lookup by text cannot
// check it. Callers test the result for null before calling through it.
template <class Function>
Function* Entry(const char* name)
{
    return platform::FindEntryAs<Function>(State().databaseLibrary, name);
}

std::u16string Decimal(int64_t value)
{
    return platform::FromUtf8(std::to_string(value));
}

// The library's text for its last failure; empty when it has none or cannot tell.
std::u16string LastLibraryError()
{
    // Zero-filled, so the result is an empty string when ErrorDB is absent or writes nothing.
    std::array<char16_t, 512> text{};
    if (auto* error = Entry<ErrorDBFn>("ErrorDB"))
        error(text.data(), static_cast<int32_t>(text.size()));
    return std::u16string(text.data());
}

}  // namespace

std::u16string_view DatabaseSession::DefaultFileName() { return DatabaseFileName; }

DatabaseSession::DatabaseSession(std::u16string_view fileName) : fileName_(fileName) {}

void DatabaseSession::ReportDatabaseError(std::u16string_view what)
{
    std::u16string line(ErrorPrefix);
    line += fileName_;
    line += u": ";
    line += what;
    EnvoiErreur(line);
}

void DatabaseSession::ReportRefusal(std::u16string_view refused)
{
    // Fetched before anything is reported, so the reason belongs to the call that has just failed.
    const std::u16string why = LastLibraryError();
    ReportDatabaseError(why.empty() ? std::u16string(refused) : std::u16string(refused) + u": " + why);
}

bool DatabaseSession::Load(Erreur missing)
{
    auto* load = Entry<LoadDBFn>("LoadDB");
    if (load == nullptr) {
        ReportError(missing);
        return false;
    }
    int32_t fields = 0;
    records_ = load(fileName_.c_str(), &fields);
    // A negative count becomes 0, after which CheckRecord refuses all record numbers and ReadText
    // gives empty texts.
    if (records_ < 0)
        records_ = 0;
    fields_ = fields < 0 ? 0 : fields;
    // Replaces the numbers left by an earlier load, whichever session made it, because the vector
    // is shared. Its size is the widest record's field count, which the later reads and writes
    // pass on as their limit.
    State().NombresTr.assign(static_cast<size_t>(fields_), 0.0);
    if (records_ == 0) {
        // An empty list is a valid outcome, but a file that could not be read says why.
        if (const std::u16string why = LastLibraryError(); !why.empty())
            ReportDatabaseError(why);
    }
    return true;
}

bool DatabaseSession::CheckRecord(int32_t record, int32_t required)
{
    // Records count from 1: with 10 records, 1 and 10 pass while 0 and 11 are refused.
    if (record < 1 || record > records_) {
        ReportDatabaseError(u"record " + Decimal(record) + u" does not exist (" + Decimal(records_) +
                            u" records)");
        return false;
    }
    if (fields_ < required) {
        ReportTooFewFields(record, fields_, required);
        return false;
    }
    return true;
}

void DatabaseSession::ReportTooFewFields(int32_t record, int32_t fields, int32_t required)
{
    ReportDatabaseError(u"record " + Decimal(record) + u" has " + Decimal(fields) + u" numeric fields, " +
                        Decimal(required) + u" needed");
}

bool DatabaseSession::ReadNumbers(int32_t record, Erreur missing, int32_t required)
{
    auto* read = Entry<ReadNumDBFn>("ReadNumDB");
    if (read == nullptr) {
        ReportError(missing);
        return false;
    }
    if (!CheckRecord(record, required))
        return false;
    // CheckRecord has passed, so the file's widest record has enough fields; the vector keeps the
    // size Load gave it.
    std::vector<double>& numbers = State().NombresTr;
    // LoadDB reports the widest record; a shorter one would be read with a tail of
    // zeros, so its own count is checked where the library can tell it.
    if (auto* count = Entry<int32_t(int32_t)>("NumCountDB")) {
        // With a widest record of 43 fields and an own count of 40, CheckRecord passes but this
        // refuses the record. Without NumCountDB the read goes ahead on the widest count alone.
        const int32_t own = count(record);
        if (own < required) {
            ReportTooFewFields(record, own, required);
            return false;
        }
    }
    // The library takes the last index, not the count: 43 numbers are passed as 42.
    read(record, numbers.data(), static_cast<int64_t>(numbers.size()) - 1);
    return true;
}

// No value means that the entry is absent; a record outside the file gives an empty string without
// a report.
std::optional<std::u16string> DatabaseSession::ReadText(int32_t record, int32_t field, Erreur missing)
{
    auto* read = Entry<ReadPCharDBFn>("ReadPCharDB");
    if (read == nullptr) {
        ReportError(missing);
        return std::nullopt;
    }
    // 255 bytes, as the library's contract says; one spare unit keeps a terminator.
    std::array<char16_t, DatabaseTextSize / 2 + 1> buffer{};
    if (record < 1 || record > records_)
        return std::u16string();
    read(record, field, buffer.data());
    // The array has 255 / 2 + 1 = 128 units. Ending it here bounds the text even if the library
    // filled its 255 bytes without a terminator.
    buffer.back() = u'\0';
    return std::u16string(buffer.data(), platform::BoundedLength(buffer.data(), buffer.size()));
}

bool DatabaseSession::WriteNumbers(int32_t record, Erreur missing)
{
    auto* write = Entry<WriteNumDBFn>("WriteNumDB");
    if (write == nullptr) {
        ReportError(missing);
        return false;
    }
    // Checked against the widest record's count from Load, so a file with fewer than 43 fields is
    // refused before the library is called.
    if (!CheckRecord(record, RequiredFields))
        return false;
    const std::vector<double>& numbers = State().NombresTr;
    if (!write(record, numbers.data(), static_cast<int64_t>(numbers.size()) - 1)) {
        ReportDatabaseError(u"record " + Decimal(record) + u" could not be written");
        return false;
    }
    return true;
}

int32_t DatabaseSession::Append(std::u16string_view name, std::u16string_view text)
{
    auto* append = Entry<AppendDBFn>("AppendDB");
    if (append == nullptr) {
        ReportDatabaseError(u"AppendDB=nil: the database library cannot add a record");
        return 0;
    }
    const std::u16string nameText(name), descriptionText(text);
    const std::vector<double>& numbers = State().NombresTr;
    const int32_t record = append(nameText.c_str(), descriptionText.c_str(), numbers.data(),
                                  static_cast<int64_t>(numbers.size()) - 1);
    if (record <= 0) {
        ReportRefusal(u"not added");
        return 0;
    }
    // Raises the upper limit of CheckRecord, so the new record can be read or written in this
    // session without another Load.
    records_ = record;
    return record;
}

std::u16string DatabaseSession::Path() const
{
    auto* path = Entry<PathDBFn>("PathDB");
    if (path == nullptr)
        return {};
    std::array<char16_t, 4096> buffer{};
    const int32_t length = path(fileName_.c_str(), buffer.data(), static_cast<int32_t>(buffer.size()));
    // A length of 4096 or more would not fit the buffer with its terminator, so it counts as
    // unknown rather than giving a cut path.
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size())
        return {};
    return std::u16string(buffer.data(), static_cast<size_t>(length));
}

bool DatabaseSession::Save(Erreur missing)
{
    auto* save = Entry<SaveDBFn>("SaveDB");
    if (save == nullptr) {
        ReportError(missing);
        return false;
    }
    if (!save(fileName_.c_str())) {
        ReportRefusal(u"not saved");
        return false;
    }
    return true;
}

bool DatabaseSession::Close(Erreur missing)
{
    auto* close = Entry<CloseDBFn>("CloseDB");
    if (close == nullptr) {
        ReportError(missing);
        return false;
    }
    // Only the library's side is closed: the session's counts, its file name and NombresTr stay as
    // they are.
    close();
    return true;
}

}  // namespace qimtra
