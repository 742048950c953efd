/*
 * Lines go out to the host's window as messages, and localized texts come from one string table.
 * Numbered errors and faults are first made into full text, then share one route through a buffer
 * borrowed from the host; constant lines skip that buffer. The window, library table and language
 * are read from the shared module state at each call.
 */
#include "plugin/Messages.h"

#include <algorithm>
#include <string>

#include "contract/SharedArray.h"
#include "plugin/LibraryNames.h"
#include "plugin/ModuleState.h"
#include "plugin/Resources.h"
#include "platform/HostWindow.h"
#include "platform/StringTable.h"
#ifdef _WIN32
#include "platform/ModuleResources.h"
#endif
#include "platform/Text.h"

namespace qimtra {

namespace {

// A language number absent from this list is replaced by 9 in ChargeTexte, so texts added for a
// new language stay unreachable until its number stands here.
constexpr uint16_t kLanguages[] = {1, 4, 7, 9, 10, 12, 13, 16, 17, 22, 25, 33, 57};

const platform::StringTable& Table()
{
    static const platform::StringTable table = [] {
#ifdef _WIN32
        // The string table of the resource section of the module that holds this code.
        return platform::ModuleStringTable(reinterpret_cast<const void*>(&Table));
#else
        const platform::ResourceBlob* blob = FindResource("strings");
        // This empty table is kept as well: the static is set once, so the resource is not looked
        // up again.
        if (blob == nullptr)
            return platform::StringTable();
        return platform::StringTable(
            std::string_view(reinterpret_cast<const char*>(blob->data), blob->size));
#endif
    }();
    return table;
}

}  // namespace

void EnvoiErreur(std::u16string_view Ligne)
{
    HostWindow* window = State().hostWindow;
    const intptr_t answer = platform::SendHostMessage(window, MsgGetBuffer, HostBufferSize, 0);
    auto* buffer = reinterpret_cast<char16_t*>(answer);
    if (buffer == nullptr)
        return;
    platform::CopyBounded(buffer, HostBufferSize, Ligne);
    platform::SendHostMessage(window, MsgHandLine, reinterpret_cast<uintptr_t>(buffer), 0);
    // The buffer goes back only after the line has been handed over from it.
    platform::SendHostMessage(window, MsgFreeBuffer, reinterpret_cast<uintptr_t>(buffer), 0);
}

void EnvoiFixe(const char16_t* Ligne)
{
    platform::SendHostMessage(State().hostWindow, MsgHandLine, reinterpret_cast<uintptr_t>(Ligne), 3);
}

void ReportError(Erreur error) { EnvoiErreur(ErrorLine(error)); }

void ReportFault(std::u16string_view where, std::string_view what)
{
    std::u16string line(ErrorPrefix);
    line += where;
    line += u": ";
    line += platform::FromUtf8(what);
    EnvoiErreur(line);
}

std::u16string_view ChargeTexte(uint16_t Index)
{
    uint16_t language = CurrentLanguage();
    if (std::find(std::begin(kLanguages), std::end(kLanguages), language) == std::end(kLanguages)) {
        language = 9;
        // Stored, not just used here, so later readers of the current language see 9 too.
        SetCurrentLanguage(language);
    }
    // Indexes run from 0 to 999; a larger one would name a text of another language.
    if (Index > 999)
        return {};
    // Each language has a block of 1000 keys: language 9 with index 12 reads key 9012, while index
    // 1012 would give 10012, in the block of language 10.
    return Table().Find(language * 1000u + Index);
}

int32_t OwnLibraryIndex()
{
    TabDll* table = State().libraryTable;
    if (table == nullptr)
        return -1;
    const int64_t count = SharedArray<TabLibDll>::Count(*table);
    for (int64_t k = 1; k < count; ++k)
        if (LibraryNameIs((*table)[k], QimTraFileName))
            return static_cast<int32_t>(k);
    return -1;
}

void AideHote(int32_t Sujet)
{
    const int32_t index = OwnLibraryIndex();
    // The message carries the index as its last argument, so without an entry no help is
    // requested.
    if (index < 0)
        return;
    platform::SendHostMessage(State().hostWindow, MsgHelp, static_cast<uintptr_t>(Sujet), index);
}

}  // namespace qimtra
