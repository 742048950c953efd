// The database selector's steps without a window: the list it shows, the
// choice of a row, Valider's import or export, the question an export asks and
// the new record an export may add. The Qt window (UtilTrU3.h) and the Win32
// window (win32/UtilTrU3.h) show these and forward the user's input here.
// Every step that reads or writes the file holds the library's lock and
// reports its own failures.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qimtra {

// Import (the editor's ModeExport false) or export into the file the user picked.
void BeginChoice(bool exporting);
// The user left without a choice.
void AbandonChoice();

// FormShow: the names and descriptions of every record of `file` (each cut to
// 255 characters); nothing when the file could not be loaded, the rows read so
// far (the others empty) after a text that could not be read. The choice
// starts on record 1 when the whole list was read.
using SelectorRow = std::array<std::u16string, 2>;
std::optional<std::vector<SelectorRow>> ListRecords(const std::u16string& file);
// A click on row `row` (from 0) chooses its record.
void ChooseRow(int row);

// Valider: an import reads the chosen record into the working values, an
// export writes them into it; true when the choice was taken (the editor's
// transistor and file are then the chosen ones).
bool ApplyChoice(const std::u16string& file);

// What an export asks before the chosen record is replaced, with a warning
// when the record's type is not that of the values; nothing after a reported failure.
struct ExportQuestion {
    std::u16string question;
    std::u16string warning;  // empty when the types agree
};
std::optional<ExportQuestion> AskBeforeExport(const std::u16string& file);

// Export only: the name a new record is first offered under.
std::u16string ProposedNewName();
// Adds the working values as a new record `name` (already checked with
// NameRefusal); true when it was added and chosen.
bool AddNewRecord(const std::u16string& file, const std::u16string& name);

inline constexpr int SelectorHelpTopic = 3;
inline constexpr uint16_t QuitterText = 6, ValiderText = 7;
// The captions of the selector's own questions.
inline constexpr char16_t NewRecordTitle[] = u"Add as new record";
inline constexpr char16_t NewRecordPrompt[] = u"Name of the new record:";

}  // namespace qimtra
