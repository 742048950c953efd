// The tool object the host shows in its tool list, implementing IUtilTr.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "contract/ToolInterface.h"

namespace qimtra {

class TUtilTr final : public IUtilTr {
public:
    TUtilTr(const char16_t* caption, BitmapHandle bitmap);

    int32_t QueryInterface(const void* iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void DoClick(HostWindow* H, uint16_t i, PTAc* A, TabDll* TBDll, PTPa* Parm,
                 const char16_t* LPElNam) override;
    const char16_t* Caption() override;
    BitmapHandle Bitmap() override;

    static uint32_t LiveObjects();  // for leak checks

private:
    ~TUtilTr() = default;
    const char16_t* fCaption;
    BitmapHandle fBitmap;
    std::atomic<uint32_t> references_{0};
};

// The window DoClick opens between asking the host to let the user leave and
// telling it the window closed: the parameter editor, which the window layer
// installs when it is part of the build.
using ToolWindow = void();
void SetToolWindow(ToolWindow* show);

// False in a build without the library's windows (the Windows build has no Qt):
// no tool window was installed.
bool WindowsInBuild();
// The one line that says so, sent on behalf of `who` (an export's name).
void ReportWindowsAbsent(std::u16string_view who);

}  // namespace qimtra
