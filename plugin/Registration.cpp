// Registration of the plug-in with the host: the handles, the language and the
// constants that describe the component kind.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "contract/SharedArray.h"
#include "plugin/ExportGuard.h"
#include "plugin/Identity.h"
#include "plugin/LibraryNames.h"
#include "plugin/ModuleState.h"
#include "contract/PluginExports.h"

using namespace qimtra;

namespace {

// A short string: one length byte, then the characters, cut to the capacity.
void WriteShortString(uint8_t* target, uint8_t capacity, std::string_view text)
{
    if (target == nullptr)
        return;
    const size_t n = std::min<size_t>({text.size(), capacity, 255});
    target[0] = static_cast<uint8_t>(n);
    std::memcpy(target + 1, text.data(), n);
}

}  // namespace

QIM_EXPORT void PElectro(HostWindow* H, HostWindow* HWnd, uint16_t NumLg, TabDll* TBDll)
{
    GuardExport(u"PElectro", [&] {
        platform::LockGuard guard(LibraryLock());
        ModuleState& state = State();
        // The handles come from this table alone: one from an earlier table may
        // belong to a library the host has unloaded since.
        state.mathLibrary = 0;
        state.databaseLibrary = 0;
        if (TBDll != nullptr) {
            const int64_t count = SharedArray<TabLibDll>::Count(*TBDll);
            for (int64_t k = 0; k < count && (*TBDll)[k].Handle != 0; ++k) {
                const TabLibDll& entry = (*TBDll)[k];
                if (LibraryNameIs(entry, QuorvisFileName))
                    state.mathLibrary = entry.Handle;
                else if (LibraryNameIs(entry, TaborFileName))
                    state.databaseLibrary = entry.Handle;
            }
        }
        state.ownerWindow = H;
        state.hostWindow = HWnd;
        SetCurrentLanguage(NumLg);
    });
}

QIM_EXPORT void Identity(uint8_t* S1, uint8_t L1, uint8_t* S2, uint8_t L2, uint8_t* S3, uint8_t L3,
                         uint8_t* S4, uint8_t L4, uint8_t* S5, uint8_t L5)
{
    WriteShortString(S1, L1, IdDescription);
    WriteShortString(S2, L2, IdAuthor);
    WriteShortString(S3, L3, IdVersion);
    WriteShortString(S4, L4, IdWebAddress);
    WriteShortString(S5, L5, IdModuleName);
}

QIM_EXPORT uint16_t GetTypOp() { return 3; }

QIM_EXPORT int32_t AreaCompo(uint64_t, uint64_t, uint64_t, uint64_t) { return TailleDpt; }

QIM_EXPORT int32_t RInCompo(uint64_t, uint64_t, uint64_t, uint64_t) { return 10; }
