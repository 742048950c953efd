#include "plugin/StoredRecord.h"

#include <algorithm>
#include <limits>

#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "platform/Module.h"

namespace qimtra {

namespace {

enum class RecordRead {
    Done,          // NombresTr holds the record
    EntryMissing,  // ReadNumDB is absent: reported with `missing`; the database stays open
    Refused,       // no such record, or too few fields: reported; the caller closes
};

// Reads record `record` (from 1) of a loaded session into NombresTr.
RecordRead ReadRecord(DatabaseSession& session, int64_t record, Erreur missing)
{
    if (platform::FindEntry(State().databaseLibrary, "ReadNumDB") == nullptr) {
        ReportError(missing);
        return RecordRead::EntryMissing;
    }
    // Record numbers beyond 32 bits cannot exist; the session refuses them with a report.
    const auto number = static_cast<int32_t>(
        std::clamp<int64_t>(record, -1, std::numeric_limits<int32_t>::max()));
    return session.ReadNumbers(number, missing) ? RecordRead::Done : RecordRead::Refused;
}

// Fields 0..42 of the record just read.
StoredFields RecordFields()
{
    StoredFields fields{};
    const std::vector<double>& numbers = State().NombresTr;
    std::copy_n(numbers.begin(), std::min<size_t>(numbers.size(), fields.size()), fields.begin());
    return fields;
}

}  // namespace

std::optional<StoredTransistor> ReadStoredTransistor(int64_t record, const StoredErrors& errors,
                                                     std::optional<Erreur> nameError, std::u16string_view fileName)
{
    DatabaseSession session(fileName);
    if (!session.Load(errors.load))
        return std::nullopt;
    switch (ReadRecord(session, record, errors.readNumbers)) {
    case RecordRead::Done:
        break;
    case RecordRead::EntryMissing:
        return std::nullopt;
    case RecordRead::Refused:
        session.Close(errors.close);
        return std::nullopt;
    }
    StoredTransistor stored;
    if (nameError) {
        std::optional<std::u16string> name = session.ReadText(static_cast<int32_t>(record), 1, *nameError);
        if (!name)
            return std::nullopt;
        stored.name = std::move(*name);
    }
    stored.fields = RecordFields();
    stored.closed = session.Close(errors.close);
    return stored;
}

std::optional<DerivedValues> DeriveStored(const StoredFields& fields)
{
    std::optional<DerivedValues> derived = DeriveFromRecord(fields.data());
    if (!derived)
        EnvoiFixe(ExceptLine);
    return derived;
}

void WriteDataBlock(double* Dpt, const StoredFields& fields, const DerivedValues& derived)
{
    std::copy(fields.begin(), fields.end(), Dpt);
    Dpt[IndexBetaF] = derived.BetaF;
    Dpt[IndexBetaR] = derived.BetaR;
    Dpt[IndexIS0] = derived.IS0;
}

}  // namespace qimtra
