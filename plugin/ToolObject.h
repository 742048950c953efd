// The tool object the host shows in its tool list. Its layout is that of a
// COM-style interface: the first field points to a table of exactly six slots
// (query, add reference, release, DoClick, Caption, Bitmap), each taking the
// object first; a class with these six virtual functions and no virtual
// destructor has that layout.
#pragma once

#include <atomic>
#include <cstdint>

#include "model/UtilTrU4.h"
#include "platform/Bitmap.h"

struct IUtilTr {
    virtual int32_t QueryInterface(const void* iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual void DoClick(HostWindow* H, uint16_t i, PTAc* A, TabDll* TBDll, PTPa* Parm,
                         const char16_t* LPElNam) = 0;
    virtual const char16_t* Caption() = 0;
    virtual BitmapHandle Bitmap() = 0;
};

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

}  // namespace qimtra
