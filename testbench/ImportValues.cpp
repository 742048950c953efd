/*
 * Loads one database record into the module state through a DatabaseSession, holding the library
 * lock from the load to the close. The name and the numbers are both read before the selection is
 * assigned.
 */
#include "testbench/ImportValues.h"

#include <cmath>
#include <optional>
#include <string>

#include "model/WorkingValues.h"
#include "plugin/DatabaseLibrary.h"
#include "plugin/ModuleState.h"
#include "platform/Module.h"
#include "model/TransistorFields.h"

namespace qimtra {

namespace {

void Release()
{
    if (auto* close = platform::FindEntryAs<CloseDBFn>(State().databaseLibrary, "CloseDB"))
        close();
}

}  // namespace

bool ImportRecord(int32_t NumTr)
{
    ModuleState& state = State();
    platform::LockGuard lock(LibraryLock());
    DatabaseSession session(state.databaseFile);
    if (!session.Load(Erreur::ValiderLoadDB))
        return false;
    const std::optional<std::u16string> name = session.ReadText(NumTr, 1, Erreur::ValiderReadPChar);
    if (!name || !session.ReadNumbers(NumTr, Erreur::ValiderReadNum)) {
        // This path returns before session.Close, so the database is closed here.
        Release();
        return false;
    }
    std::array<double, 12> values{};
    RecordToWorkingValues(state.NombresTr.data(), values);
    const double type = std::nearbyint(state.NombresTr[Field::Type]);
    state.ParEd = values;
    state.NumTr = NumTr;
    state.NomTr = *name;
    // A stored 1.8 was rounded to 2 and is kept; 3 or NaN gives 0.
    state.TypeTr = type == 1.0 || type == 2.0 ? static_cast<int32_t>(type) : 0;
    return session.Close(Erreur::ValiderCloseDB);
}

}  // namespace qimtra
