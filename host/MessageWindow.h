// qimhost's message window: the host side of the line protocol. It lends text
// buffers (WM_USER+5), prints every line handed over (WM_USER+4) to stderr as
// UTF-8, takes buffers back (WM_USER+6), grants leave for modal windows
// (WM_USER, wParam 4) and prints help requests (WM_USER+10).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/HostWindow.h"

namespace qimhost {

class MessageWindow : public platform::ReceivingWindow {
public:
    // Information lines ("0132;...") are printed only when `verbose`; every other line always,
    // except that without `verbose` a run of equal lines is printed once, with its count after it.
    explicit MessageWindow(std::FILE* out = stderr, bool verbose = true);
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // Largest buffer the window lends; larger requests are answered with null.
    static constexpr uintptr_t MaxBuffer = 1u << 20;
    // Longest line read from a buffer the window did not lend (a fixed line).
    static constexpr size_t MaxForeignLine = 10000;

    // Called with every line after it is printed; commands that need the lines set it.
    std::function<void(std::u16string_view line)> onLine;

    bool modalOpen() const;
    size_t linesReceived() const;
    size_t buffersOutstanding() const;

protected:
    intptr_t Receive(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

private:
    intptr_t Lend(uintptr_t size);
    void HandLine(const char16_t* line);
    void TakeBack(const char16_t* buffer);
    void SayRepeats();  // with the mutex held
    void PrintHelpRequest(uintptr_t topic, intptr_t entry);

    std::FILE* out_;
    bool verbose_;
    std::u16string lastShown_;  // the line printed last
    size_t repeats_ = 0;        // lines equal to it received since, not printed yet
    mutable std::mutex mutex_;  // the measurement thread may send lines too
    std::unordered_map<const char16_t*, std::unique_ptr<char16_t[]>> lent_;
    std::unordered_map<const char16_t*, size_t> sizes_;
    bool modalOpen_ = false;
    size_t lines_ = 0;
};

// The window that owns the library's windows; it answers every message with 0.
class OwnerWindow : public platform::ReceivingWindow {
protected:
    intptr_t Receive(uint32_t, uintptr_t, intptr_t) override { return 0; }
};

}  // namespace qimhost
