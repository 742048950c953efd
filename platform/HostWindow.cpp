/*
 * Gives each ReceivingWindow a record whose procedure finds the owning object again and passes the
 * message to its Receive().
 */
#include "platform/HostWindow.h"

namespace platform {

ReceivingWindow::ReceivingWindow()
{
    record_.proc = &ReceivingWindow::Dispatch;
    record_.owner = this;
    handle_ = &record_;
}

ReceivingWindow::~ReceivingWindow() = default;

intptr_t ReceivingWindow::Dispatch(HostWindow* self, uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    return static_cast<Record*>(self)->owner->Receive(msg, wParam, lParam);
}

}  // namespace platform
