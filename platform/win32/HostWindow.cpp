// Host windows on Windows: real HWNDs. The receiving side is a message-only
// window of a class registered once per process; its procedure hands every
// message to the ReceivingWindow stored in the window's user data.
#include "platform/HostWindow.h"

#include <windows.h>

namespace platform {

struct ReceivingWindowAccess {
    // Windows knows the receiver only by its handle, so the object is found through the user data,
    // and what its Receive answers goes back to the sender.
    static LRESULT CALLBACK Procedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        auto* owner = reinterpret_cast<ReceivingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (owner == nullptr)  // messages of the creation itself
            return DefWindowProcW(window, msg, wParam, lParam);
        return owner->Receive(msg, wParam, lParam);
    }
    static void SetHandle(ReceivingWindow& window, HostWindow* handle) { window.handle_ = handle; }
};

namespace {

constexpr wchar_t kClassName[] = L"QimReceivingWindow";

// The module that contains this function, found by the function's own address: inside a DLL,
// GetModuleHandleW(nullptr) would give the host program instead. The reference count stays
// unchanged, so the handle needs no FreeLibrary.
HINSTANCE ThisModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

bool RegisterClassOnce(HINSTANCE instance)
{
    // A function-local static is initialized once even when threads race. A failed registration is
    // remembered too and not tried again.
    static const bool registered = [instance] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &ReceivingWindowAccess::Procedure;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kClassName;
        return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace

intptr_t SendHostMessage(HostWindow* window, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    if (window == nullptr)
        return 0;
    // SendMessageW returns only after the receiving procedure has handled the message, even if
    // another thread owns the window.
    return SendMessageW(window, msg, wParam, lParam);
}

ReceivingWindow::ReceivingWindow()
{
    const HINSTANCE instance = ThisModule();
    if (!RegisterClassOnce(instance))
        return;
    HWND window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (window == nullptr)
        return;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ReceivingWindowAccess::SetHandle(*this, window);
}

ReceivingWindow::~ReceivingWindow()
{
    if (handle_ != nullptr) {
        // Cleared first: DestroyWindow sends its last messages before it returns, and these must
        // not reach an object under destruction; with 0 stored they go to DefWindowProcW.
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
    }
}

}  // namespace platform
