// A host window and the messages sent to it. On Windows a window handle is the
// platform's HWND and a message goes through SendMessageW; elsewhere it is a
// record whose first field is its window procedure, and sending a message calls
// that procedure synchronously. Either way the sender waits for the answer.
#pragma once

#include <cstdint>

#ifdef _WIN32
struct HWND__;
using HostWindow = HWND__;  // HostWindow* is an HWND
#else
struct HostWindow;
using HostWindowProc = intptr_t (*)(HostWindow* self, uint32_t msg, uintptr_t wParam,
                                    intptr_t lParam);

struct HostWindow {
    HostWindowProc proc;
};
#endif

#ifndef WM_USER
inline constexpr uint32_t WM_USER = 0x0400;
#endif

namespace platform {

// Sends a message and waits for the answer; a null window (or procedure) answers 0.
#ifdef _WIN32
intptr_t SendHostMessage(HostWindow* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);
#else
inline intptr_t SendHostMessage(HostWindow* window, uint32_t msg, uintptr_t wParam,
                                intptr_t lParam)
{
    if (window == nullptr || window->proc == nullptr)
        return 0;
    return window->proc(window, msg, wParam, lParam);
}
#endif

// A window of this process that answers the messages sent to it through
// Receive(). On Windows it is a message-only window owned by the thread that
// created it: a message from another thread waits until that thread pumps its
// messages, as with any window there.
class ReceivingWindow {
public:
    ReceivingWindow();
    virtual ~ReceivingWindow();
    ReceivingWindow(const ReceivingWindow&) = delete;
    ReceivingWindow& operator=(const ReceivingWindow&) = delete;

    // The handle to hand to the library; null if the window could not be made.
    HostWindow* Handle() const { return handle_; }

protected:
    virtual intptr_t Receive(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;

private:
#ifndef _WIN32
    struct Record : HostWindow {
        ReceivingWindow* owner;
    };
    static intptr_t Dispatch(HostWindow* self, uint32_t msg, uintptr_t wParam, intptr_t lParam);
    Record record_{};
#else
    friend struct ReceivingWindowAccess;
#endif
    HostWindow* handle_ = nullptr;
};

}  // namespace platform
