#include "editor/SelectorSession.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/EditorSession.h"
#include "editor/RecordChoice.h"
#include "model/WorkingValues.h"
#include "plugin/DatabaseLibrary.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "platform/Module.h"

namespace qimtra {

namespace {

// Characters of a name or description the list shows.
constexpr size_t ShownTextLimit = 255;

// A session that stopped half-way still releases the database, quietly: the
// missing entry, if that was the cause, has been reported already.
void ReleaseDatabase()
{
    if (auto* close = platform::FindEntryAs<CloseDBFn>(State().databaseLibrary, "CloseDB"))
        close();
}

// Text field `field` and the numbers of `record`; the database is released
// when either cannot be read.
std::optional<std::u16string> ReadChosenRecord(DatabaseSession& session, int32_t record, int32_t field)
{
    const std::optional<std::u16string> text = session.ReadText(record, field, Erreur::ValiderReadPChar);
    if (!text || !session.ReadNumbers(record, Erreur::ValiderReadNum)) {
        ReleaseDatabase();
        return std::nullopt;
    }
    return text;
}

// The working values into the stored fields `numbers`; a value that cannot be
// stored is reported against `file` and the database released.
bool StoreWorkingValues(const EditorValues& values, double* numbers, const std::u16string& file)
{
    if (WorkingValuesToRecord(values, numbers))
        return true;
    EnvoiErreur(std::u16string(ErrorPrefix) + file + u": the working values cannot be stored (a concentration is 0)");
    ReleaseDatabase();
    return false;
}

// The chosen transistor becomes the editor's, and the file that was picked the
// one the editor and the test bench now work on; the session ends.
bool TakeChosenTransistor(DatabaseSession& session, const std::u16string& name, int32_t type, const std::u16string& file)
{
    ModuleState& state = State();
    state.NomTr = name;
    state.TypeTr = type;
    state.databaseFile = file;
    if (!session.Close(Erreur::ValiderCloseDB))
        return false;
    state.Abandon = false;
    return true;
}

// Field 0 rounded half to even; 0 for a value no type can have.
int32_t StoredType(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(std::nearbyint(value));
}

}  // namespace

void BeginChoice(bool exporting)
{
    State().ModeExport = exporting;
    State().Abandon = true;
}

void AbandonChoice() { State().Abandon = true; }

std::optional<std::vector<SelectorRow>> ListRecords(const std::u16string& file)
{
    platform::LockGuard lock(LibraryLock());
    DatabaseSession session(file);
    if (!session.Load(Erreur::ShowLoadDB))
        return std::nullopt;
    std::vector<SelectorRow> rows(static_cast<size_t>(std::max(session.Records(), 0)));
    for (int32_t r = 1; r <= session.Records(); ++r) {
        for (int field = 1; field <= 2; ++field) {
            const std::optional<std::u16string> text = session.ReadText(r, field, Erreur::ShowReadPChar);
            if (!text) {
                ReleaseDatabase();
                return rows;
            }
            rows[static_cast<size_t>(r - 1)][static_cast<size_t>(field - 1)] = text->substr(0, ShownTextLimit);
        }
    }
    if (session.Close(Erreur::ShowCloseDB))
        State().NumTr = 1;
    return rows;
}

void ChooseRow(int row)
{
    if (row >= 0)
        State().NumTr = row + 1;
}

bool ApplyChoice(const std::u16string& file)
{
    ModuleState& state = State();
    platform::LockGuard lock(LibraryLock());
    DatabaseSession session(file);
    if (!session.Load(Erreur::ValiderLoadDB))
        return false;
    const int32_t record = state.NumTr;
    const std::optional<std::u16string> name = ReadChosenRecord(session, record, 1);
    if (!name)
        return false;
    // Work on a copy: a step that fails leaves the selection and the file as they were.
    std::vector<double> numbers = state.NombresTr;
    const int32_t type = StoredType(numbers[Field::Type]);
    EditorValues values = state.ParEd;
    if (state.ModeExport) {
        if (!StoreWorkingValues(values, numbers.data(), file))
            return false;
        state.NombresTr = numbers;
        if (!session.WriteNumbers(record, Erreur::ExportWriteNum) || !session.Save(Erreur::ExportSaveDB)) {
            ReleaseDatabase();
            return false;
        }
    } else {
        RecordToWorkingValues(numbers.data(), values);
        state.ParEd = values;
        const std::optional<std::u16string> text = session.ReadText(record, 2, Erreur::ValiderReadPChar);
        EditorState().Source = SourceEd{*name, text.value_or(u""), type, numbers};
    }
    return TakeChosenTransistor(session, *name, type, file);
}

std::optional<ExportQuestion> AskBeforeExport(const std::u16string& file)
{
    ModuleState& state = State();
    std::u16string name;
    int32_t type = 0;
    {
        platform::LockGuard lock(LibraryLock());
        DatabaseSession session(file);
        if (!session.Load(Erreur::ValiderLoadDB))
            return std::nullopt;
        const std::optional<std::u16string> read = ReadChosenRecord(session, state.NumTr, 1);
        if (!read)
            return std::nullopt;
        name = *read;
        type = StoredType(state.NombresTr[Field::Type]);
        if (!session.Close(Erreur::ValiderCloseDB))
            return std::nullopt;
    }
    const std::optional<SourceEd>& source = EditorState().Source;
    ExportQuestion ask;
    ask.question = ReplaceQuestion(state.NumTr, name, type);
    if (source)
        ask.warning = TypeWarning(state.NumTr, type, source->name, source->type);
    return ask;
}

std::u16string ProposedNewName()
{
    const std::optional<SourceEd>& source = EditorState().Source;
    return (source ? source->name : State().NomTr) + u" edited";
}

bool AddNewRecord(const std::u16string& file, const std::u16string& name)
{
    ModuleState& state = State();
    platform::LockGuard lock(LibraryLock());
    DatabaseSession session(file);
    if (!session.Load(Erreur::ValiderLoadDB))
        return false;
    // The other fields and the description come from the record the values
    // were imported from, else from the record chosen in the list.
    const std::optional<SourceEd>& source = EditorState().Source;
    std::vector<double> numbers;
    std::u16string text;
    if (source && source->numbers.size() >= static_cast<size_t>(RequiredFields)) {
        numbers = source->numbers;
        text = source->text;
    } else {
        const std::optional<std::u16string> read = ReadChosenRecord(session, state.NumTr, 2);
        if (!read)
            return false;
        numbers = state.NombresTr;
        text = *read;
    }
    if (!StoreWorkingValues(state.ParEd, numbers.data(), file))
        return false;
    state.NombresTr = numbers;
    const int32_t record = session.Append(name, text);
    if (record == 0 || !session.Save(Erreur::ExportSaveDB)) {
        ReleaseDatabase();
        return false;
    }
    state.NumTr = record;
    return TakeChosenTransistor(session, name, StoredType(numbers[Field::Type]), file);
}

}  // namespace qimtra
