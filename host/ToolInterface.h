// The plug-in's tool object as a host written in C sees it: the object's first
// field points to a table of six functions, each taking the object first.
#pragma once

#include <cstdint>

#include "model/UtilTrU4.h"
#include "platform/Bitmap.h"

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
