/*
 * Takes string tables and bitmaps out of the module that contains a given address, so a caller can
 * name a library by the address of something inside it. Both entry points first turn the address
 * into a module; when that fails, the table stays empty and the bitmap is null. Texts are gathered
 * by an enumeration callback, which adds to one map handed through its data parameter.
 */
#include "platform/ModuleResources.h"

#include <windows.h>

#include <string>
#include <unordered_map>

#include "platform/Text.h"

namespace platform {
namespace {

HMODULE ModuleOf(const void* address)
{
    HMODULE module = nullptr;
    // The reference count stays as it was, so the handle is borrowed and must not be freed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(address), &module);
    return module;
}

struct Collected {
    HMODULE module;
    std::unordered_map<uint32_t, std::u16string> texts;
};

// A string table resource is a block of 16 texts: block n holds the
// identifiers 16 (n - 1) to 16 n - 1.
BOOL CALLBACK CollectBlock(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR data)
{
    auto* collected = reinterpret_cast<Collected*>(data);
    if (!IS_INTRESOURCE(name))
        return TRUE;
    // Block 7, for example, starts at (7 - 1) * 16 = 96 and ends at 111.
    const uint32_t first = (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name)) - 1) * 16;
    for (uint32_t id = first; id < first + 16; ++id) {
        const wchar_t* text = nullptr;
        // With no buffer, the call hands out the text in the resource itself.
        const int length = LoadStringW(collected->module, id, reinterpret_cast<LPWSTR>(&text), 0);
        // Identifiers without a text give length 0 and stay out of the map. The text in the
        // resource has no terminator, hence the explicit length.
        if (length > 0 && text != nullptr)
            collected->texts[id] = std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length));
    }
    return TRUE;
}

}  // namespace

StringTable ModuleStringTable(const void* address)
{
    Collected collected{ModuleOf(address), {}};
    if (collected.module != nullptr)
        EnumResourceNamesW(collected.module, RT_STRING, CollectBlock, reinterpret_cast<LONG_PTR>(&collected));
    return StringTable(std::move(collected.texts));
}

BitmapHandle LoadModuleBitmap(const void* address, std::string_view name)
{
    const HMODULE module = ModuleOf(address);
    if (module == nullptr || name.empty())
        return nullptr;
    const std::u16string wide = FromUtf8(name);
    return static_cast<BitmapHandle>(LoadImageW(module, reinterpret_cast<LPCWSTR>(wide.c_str()), IMAGE_BITMAP, 0, 0,
                                                LR_CREATEDIBSECTION));
}

}  // namespace platform
