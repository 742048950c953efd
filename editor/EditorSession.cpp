/*
 * Holds the parameter editor's working state between user actions and the arithmetic of
 * EditorLogic. Bar positions scale the references ParRef into the working values ParEd, and
 * CalParEd derives the results, their texts and the validity flags from those. Saved is the copy
 * that EditorChanged compares against. Changing the values does not refresh the results, so
 * CalParEd has to run again before ExportAllowed reflects them.
 */
#include "editor/EditorSession.h"

#include "editor/TypedValue.h"
#include "editor/ValueHints.h"
#include "plugin/DatabaseLibrary.h"
#include "plugin/MathLibrary.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "platform/Folder.h"
#include "platform/Program.h"
#include "platform/Text.h"

namespace qimtra {

// The label numbers follow RowOrder, but the rows here do not: the fourth is DP, while RowOrder
// has WB there. A row number of one cannot index the other.
const std::array<EditorRow, WorkingValueCount> EditorRows{{
    {"DNTckB", "EdDN", "UniteDN", "Label1"},     {"NB0TckB", "EdNB0", "UniteNB0", "Label2"},
    {"LETckB", "EdLE", "UniteLE", "Label3"},     {"DPTckB", "EdDP", "UniteDP", "Label5"},
    {"PE0TckB", "EdPE0", "UnitePE0", "Label8"},  {"WBTckB", "EdWB", "UniteWB", "Label4"},
    {"WETckB", "EdWE", "UniteWE", "Label7"},     {"LCTckB", "EdLC", "UniteLC", "Label6"},
    {"PC0TckB", "EdPC0", "UnitePC0", "Label9"},  {"LBTckB", "EdLB", "UniteLB", "Label10"},
    {"WcTckB", "EdWc", "UniteWc", "Label11"},    {"STckB", "EdS0", "UniteS", "Label12"},
}};

EditorModuleState& EditorState()
{
    static EditorModuleState state;
    return state;
}

std::array<std::u16string, WorkingValueCount> WorkingValueTexts()
{
    std::array<std::u16string, WorkingValueCount> texts;
    const EditorValues& values = State().ParEd;
    for (int k = 0; k < WorkingValueCount; ++k)
        texts[k] = ValueText(values[k]);
    return texts;
}

void StartEditor()
{
    // With zero references every bar position yields 0, until an import, a typed value or
    // TakeValuesAsReferences sets them.
    EditorState().ParRef.fill(0.0);
    EditorState().Saved.fill(0.0);
}

EditorResultsShown CalParEd()
{
    const EditorResults results = ComputeResults(State().ParEd);
    EditorModuleState& editor = EditorState();
    editor.BetaF = results.BetaF;
    editor.BetaR = results.BetaR;
    editor.IS0 = results.IS0;
    // Stored before the formatter is looked up, so ExportAllowed sees the new flags even when that
    // look-up fails and no texts or bars are filled in.
    editor.Invalid = {!results.BetaFValid, !results.BetaRValid, !results.IS0Valid};
    EditorResultsShown shown;
    shown.red = editor.Invalid;
    auto* format = MathEntry<FloatToStrQimFn>("FloatToStrQim");
    if (format == nullptr) {
        ReportError(Erreur::EditorFloatToStr);
        return shown;
    }
    shown.formatted = true;
    const std::array<double, 3> values{editor.BetaF, editor.BetaR, editor.IS0};
    for (int r = 0; r < 3; ++r)
        shown.texts[r] = FormatQim(format, values[r]).substr(0, FormatLimit);
    shown.bars = {PositionBetaF(editor.BetaF), PositionBetaR(editor.BetaR), PositionIS0(editor.IS0)};
    return shown;
}

void ValuesFromBars(const std::array<int, WorkingValueCount>& positions)
{
    EditorValues& values = State().ParEd;
    const EditorValues& references = EditorState().ParRef;
    for (int k = 0; k < WorkingValueCount; ++k)
        values[k] = SliderValue(references[k], positions[k]);
}

void RestoreReferences() { State().ParEd = EditorState().ParRef; }

void TakeValuesAsReferences() { EditorState().ParRef = State().ParEd; }

TypedOutcome TypeWorkingValue(int k, std::u16string_view text, std::array<int, WorkingValueCount>& positions)
{
    TypedOutcome outcome;
    if (k < 0 || k >= WorkingValueCount)
        return outcome;
    std::u16string why;
    const std::optional<double> value = ReadTypedValue(text, ParEdUnit(k), &why);
    // Written as a negated comparison so that NaN is refused along with negative numbers. A
    // refusal leaves references, positions and values as they were.
    if (!value || !(*value >= 0.0)) {
        outcome.refusal = std::u16string(ParEdName(k)) + u": " +
                          (value ? std::u16string(u"a construction quantity cannot be negative") : why);
        return outcome;
    }
    // The typed value is the bar's new reference, the bar at its centre.
    EditorState().ParRef[k] = *value;
    positions[k] = CentrePosition;
    // Recomputes every row from its bar, so the exact value for k has to be stored after this
    // call.
    ValuesFromBars(positions);
    State().ParEd[k] = *value;  // exactly as typed, not through the bar's law
    outcome.accepted = true;
    return outcome;
}

// An exact comparison without tolerance: the smallest difference in one value counts as a change.
bool EditorChanged() { return State().ParEd != EditorState().Saved; }

bool ExportAllowed()
{
    // These flags date from the last CalParEd call.
    const std::array<bool, 3>& invalid = EditorState().Invalid;
    return !invalid[0] && !invalid[1] && !invalid[2];
}

void ImportAccepted()
{
    // ParEd must already hold the imported values, which become both the bars' references and the
    // saved state.
    EditorState().ParRef = State().ParEd;
    EditorState().Saved = State().ParEd;
}

// The references stay, so the bars keep their scale and positions after an export.
void ExportAccepted() { EditorState().Saved = State().ParEd; }

namespace {

// The folder of `file` when the file's path is absolute and the folder exists.
std::optional<std::u16string> ExistingFolderOf(const std::u16string& file)
{
    if (!platform::IsAbsolutePath(file))
        return std::nullopt;
    std::u16string folder = platform::FolderPart(file);
    if (folder.empty() || !platform::IsFolder(folder))
        return std::nullopt;
    return folder;
}

}  // namespace

std::u16string DatabaseFolder()
{
    const std::u16string& file = State().databaseFile;
    if (auto folder = ExistingFolderOf(file))
        return *folder;
    // Reached only when the configured file has no absolute path or its folder does not exist; the
    // path the database session reports must pass the same test. The program's own folder is the
    // last resort and is returned unchecked.
    if (auto folder = ExistingFolderOf(DatabaseSession(file).Path()))
        return *folder;
    return platform::FolderPart(platform::FromUtf8(platform::ProgramPath()));
}

}  // namespace qimtra
