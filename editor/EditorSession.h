// The parameter editor's steps without a window: what each of its handlers
// does to the working values and the editor's state, and what it then shows.
// The Qt window (UtilTrU2.h) and the Win32 window (win32/UtilTrU2.h) only put
// the results into their controls and forward the user's input here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/EditorLogic.h"

namespace qimtra {

// The stored record the working values were last imported from: an export
// names it, and a new record starts from its other fields and its description.
struct SourceEd {
    std::u16string name, text;
    int32_t type = 0;
    std::vector<double> numbers;
};

// The editor's own module state: it outlives the windows.
struct EditorModuleState {
    EditorValues ParRef{};
    double BetaF = 0, BetaR = 0, IS0 = 0;
    std::optional<SourceEd> Source;
    // The working values as the file holds them: after the last import or
    // export (all 0 before the first). Quitting with others asks first.
    EditorValues Saved{};
    // BetaF, BetaR, IS0 invalid (shown red) after the last CalParEd.
    std::array<bool, 3> Invalid{};
};
EditorModuleState& EditorState();

// The results as the editor shows them.
struct EditorResultsShown {
    std::array<bool, 3> red{};  // BetaF, BetaR, IS0
    // Their texts (the math library's form) and bar positions; none when the
    // math library lacks FloatToStrQim (reported): the window keeps the old ones.
    bool formatted = false;
    std::array<std::u16string, 3> texts;
    std::array<int, 3> bars{};
};

// The edits' texts of the working values, by ParEd index.
std::array<std::u16string, WorkingValueCount> WorkingValueTexts();

// FormCreate: the working values keep what they held; the references and the
// saved values start again.
void StartEditor();
// CalParEd: the three results of the working values into the editor's state.
EditorResultsShown CalParEd();
// CurseurEd's arithmetic: each working value from its reference and its bar's
// position (by ParEd index).
void ValuesFromBars(const std::array<int, WorkingValueCount>& positions);
// ReinitEd's first step: the working values back to the references (the
// window then brings each bar back to its centre in ResetOrder).
void RestoreReferences();
// Donnee: the working values become the references.
void TakeValuesAsReferences();

// A value typed into the edit of working value k (ParEd index), with or
// without its unit. Accepted, it becomes the value and its bar's reference;
// `positions` gets the bar at the centre and the other values follow their
// bars. Refused, the reason ("DN: ...") and nothing changes.
struct TypedOutcome {
    bool accepted = false;
    std::u16string refusal;
};
TypedOutcome TypeWorkingValue(int k, std::u16string_view text, std::array<int, WorkingValueCount>& positions);

// True when the working values differ from those the file holds.
bool EditorChanged();
// The question before unsaved values are dropped.
inline constexpr char16_t DiscardQuestionText[] = u"The edited values are not exported. Quit and discard them?";
// An export is refused while a result is red.
bool ExportAllowed();

// The selector's outcome taken into the editor: an import makes the values
// the references and the saved ones; an export makes them the saved ones.
void ImportAccepted();
void ExportAccepted();

// The folder the file dialog opens in: that of the file picked last time; else
// where the database library finds the database by name; else the program's.
std::u16string DatabaseFolder();
// What the file dialog proposes and lists.
inline constexpr char16_t DatabaseFilePattern[] = u"DBTrans*.xml";
inline constexpr uint16_t FileDialogTitleText = 62;
// The window's texts by control, from the string table.
struct LocalizedCaption {
    const char* control;
    uint16_t text;
};
inline constexpr uint16_t EditorTitleText = 8;
inline constexpr std::array<LocalizedCaption, 7> EditorCaptions{{{"Composant", 1},
                                                                 {"Import", 2},
                                                                 {"Exporter", 3},
                                                                 {"Reinit", 4},
                                                                 {"Donnee", 5},
                                                                 {"Quitter", 6},
                                                                 {"Tester", 10}}};
// Buttons that an import enables.
inline constexpr std::array<const char*, 4> ImportEnables{"Tester", "Exporter", "Reinit", "Donnee"};
// The rows: each working value's track bar, edit, unit label and name label, by ParEd index.
struct EditorRow {
    const char* bar;
    const char* edit;
    const char* unit;
    const char* label;
};
extern const std::array<EditorRow, WorkingValueCount> EditorRows;
// The three results: title label, value edit and bar.
struct ResultRow {
    const char* title;
    const char* value;
    const char* bar;
};
inline constexpr std::array<ResultRow, 3> ResultRows{{{"LBetaF", "VBetaF", "PBetaF"},
                                                      {"LBetaR", "VBetaR", "PBetaR"},
                                                      {"LIS0", "VIS0", "PIS0"}}};
// The name label ends before the title of BetaF.
inline constexpr int ComposantLimit = 369;
inline constexpr int EditorHelpTopic = 2;

}  // namespace qimtra
