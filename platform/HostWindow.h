// A host window: a record whose first field is its window procedure. Sending a
// message calls the procedure synchronously and returns its answer.
#pragma once

#include <cstdint>

struct HostWindow;
using HostWindowProc = intptr_t (*)(HostWindow* self, uint32_t msg, uintptr_t wParam,
                                    intptr_t lParam);

struct HostWindow {
    HostWindowProc proc;
};

inline constexpr uint32_t WM_USER = 0x0400;

namespace platform {

// Sends a message and waits for the answer; a null window or procedure answers 0.
inline intptr_t SendHostMessage(HostWindow* window, uint32_t msg, uintptr_t wParam,
                                intptr_t lParam)
{
    if (window == nullptr || window->proc == nullptr)
        return 0;
    return window->proc(window, msg, wParam, lParam);
}

}  // namespace platform
