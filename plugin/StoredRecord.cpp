#include "plugin/StoredRecord.h"

#include <algorithm>
#include <limits>

#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "platform/Module.h"

namespace qimtra {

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

ChampsRecord RecordFields()
{
    ChampsRecord fields{};
    const std::vector<double>& numbers = State().NombresTr;
    std::copy_n(numbers.begin(), std::min<size_t>(numbers.size(), fields.size()), fields.begin());
    return fields;
}

void WriteDataBlock(double* Dpt, const ChampsRecord& fields, const DerivedValues& derived)
{
    std::copy(fields.begin(), fields.end(), Dpt);
    Dpt[IndexBetaF] = derived.BetaF;
    Dpt[IndexBetaR] = derived.BetaR;
    Dpt[IndexIS0] = derived.IS0;
}

}  // namespace qimtra
