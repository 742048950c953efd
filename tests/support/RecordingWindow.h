// A host message window that records every message and lends real buffers. On
// Windows it is a real window whose procedure records what SendMessageW delivers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/HostWindow.h"

namespace qimtest {

struct SentMessage {
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
    std::u16string text;  // the line handed over with WM_USER+4
};

class RecordingWindow : public platform::ReceivingWindow {
public:
    RecordingWindow();

    // Answers the host gives.
    intptr_t leaveAnswer = 1;        // to WM_USER, wParam 4, lParam 0
    bool lendBuffers = true;         // WM_USER+5 answers null when false
    intptr_t handLineAnswer = 0;     // to WM_USER+4

    std::vector<SentMessage> messages;
    // The lines handed over (WM_USER+4), in order.
    std::vector<std::u16string> Lines() const;
    std::vector<std::string> LinesUtf8() const;
    void Clear() { messages.clear(); }
    // True when every lent buffer was given back.
    bool AllBuffersReturned() const;

protected:
    intptr_t Receive(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

private:
    std::vector<std::unique_ptr<char16_t[]>> lent_;
    std::vector<char16_t*> outstanding_;
};

}  // namespace qimtest
