// The plug-in's tool object. Its layout is that of a COM-style interface: the
// first field points to a table of exactly six slots (query, add reference,
// release, DoClick, Caption, Bitmap), each taking the object first. The plug-in
// implements IUtilTr, a class with these six virtual functions and no virtual
// destructor, which has that layout; a host written in C sees it as ToolObject.
#pragma once

#include <cstdint>

#include "contract/UtilTrU4.h"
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

namespace qimhost {

struct ToolObject;

struct ToolSlots {
    int32_t (*QueryInterface)(ToolObject* self, const void* iid, void** object);
    uint32_t (*AddRef)(ToolObject* self);
    uint32_t (*Release)(ToolObject* self);
    void (*DoClick)(ToolObject* self, HostWindow* H, uint16_t i, PTAc* A, TabDll* TBDll, PTPa* Parm,
                    const char16_t* LPElNam);
    const char16_t* (*Caption)(ToolObject* self);
    BitmapHandle (*Bitmap)(ToolObject* self);
};

struct ToolObject {
    const ToolSlots* vtable;
};

// The host's interface variable; CreatePlugin takes its address.
using ToolVariable = ToolObject*;
using CreatePluginEntry = ToolVariable*(ToolVariable* Result);

}  // namespace qimhost
