// The library's process-wide state: what the host handed over, the shared
// working values of the editor, and the selected stored transistor.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "contract/UtilTrU4.h"
#include "model/WorkingValues.h"
#include "platform/Lock.h"
#include "platform/Module.h"

namespace qimtra {

// Name of the stored transistor file that every operation opens by default.
inline constexpr char16_t DatabaseFileName[] = u"DBTrans.xml";

struct ModuleState {
    HostWindow* hostWindow = nullptr;       // the host's message window
    HostWindow* ownerWindow = nullptr;      // owner of the library's own windows
    platform::ModuleHandle mathLibrary = 0;      // "quorvis.dll"
    platform::ModuleHandle databaseLibrary = 0;  // "tabor.dll"
    TabDll* libraryTable = nullptr;         // address of the host's TabDll variable (DoClick)
    PTPa* parameterBlock = nullptr;         // address of the host's PTPa variable (DoClick)

    // The database file the windows work on; the exports always use DatabaseFileName.
    std::u16string databaseFile = DatabaseFileName;

    // Numeric fields of one stored record, sized after each LoadDB.
    std::vector<double> NombresTr;

    // The editor's twelve working values: DN, NB0, LE, DP, PE0, WB, WE, LC, PC0, LB, Wc, S.
    EditorValues ParEd{};

    // The transistor the selector chose, and its mode flags.
    int32_t NumTr = 1;
    std::u16string NomTr;
    int32_t TypeTr = 0;
    bool ModeExport = false;
    bool Abandon = true;
};

ModuleState& State();

// The library's one re-entrant lock, created when the library is loaded.
platform::ReentrantLock& LibraryLock();

// The current language: written by every export that takes a language number,
// also from solver threads, hence atomic.
uint16_t CurrentLanguage();
void SetCurrentLanguage(uint16_t language);

}  // namespace qimtra
