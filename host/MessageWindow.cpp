/*
 * Answers the messages by which text lines reach the host: a sender borrows a buffer, fills it,
 * hands it over as a line and gives it back, and Receive routes each step to its own handler.
 * Handing a line over does not release its buffer; only the give-back message does. Two maps share
 * the buffer address as key, one owning the memory and the other holding its size, so they must
 * change together. One mutex guards the maps, the counters and the output.
 */
#include "host/MessageWindow.h"

#include <algorithm>

#include "platform/Text.h"

namespace qimhost {

namespace {

const char* HelpTopicName(uintptr_t topic)
{
    switch (topic) {
    case 2: return "the parameter editor";
    case 3: return "the database selector";
    case 4: return "the test bench";
    default: return "an unknown topic";
    }
}

// The plug-in's information lines (progress, start and end of a measurement).
constexpr std::u16string_view kInformation = u"0132;";

}  // namespace

MessageWindow::MessageWindow(std::FILE* out, bool verbose) : out_(out), verbose_(verbose) {}

// A run of equal lines still pending at the end is reported here, or its count would be lost.
MessageWindow::~MessageWindow()
{
    std::lock_guard<std::mutex> lock(mutex_);
    SayRepeats();
}

// Does nothing when no repeat is pending, so it can be called before each new line. A line
// received four times is printed once, then reported as "came 3 more times".
void MessageWindow::SayRepeats()
{
    if (repeats_ == 0)
        return;
    std::fprintf(out_, "qimhost: the line above came %zu more time%s (-v shows every line)\n", repeats_,
                 repeats_ == 1 ? "" : "s");
    std::fflush(out_);
    repeats_ = 0;
}

intptr_t MessageWindow::Receive(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    MessageWindow* window = this;
    switch (msg) {
    case WM_USER + 5:
        return window->Lend(wParam);
    case WM_USER + 4:
        window->HandLine(reinterpret_cast<const char16_t*>(wParam));
        return 0;
    case WM_USER + 6:
        window->TakeBack(reinterpret_cast<const char16_t*>(wParam));
        return 0;
    case WM_USER:
        if (wParam == 4) {
            std::lock_guard<std::mutex> lock(window->mutex_);
            if (lParam == 0) {
                window->modalOpen_ = true;
                return 1;  // leave granted
            }
            if (lParam == 1)
                window->modalOpen_ = false;
        }
        return 0;
    case WM_USER + 10:
        window->PrintHelpRequest(wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

intptr_t MessageWindow::Lend(uintptr_t size)
{
    // The size is in char16_t units, not bytes. The sender sees 0 as "no buffer".
    if (size == 0 || size > MaxBuffer)
        return 0;
    // One unit more than asked, always zero, so that even a full buffer ends.
    auto buffer = std::make_unique<char16_t[]>(size + 1);
    // Read before the move below, which leaves `buffer` empty.
    const char16_t* address = buffer.get();
    std::lock_guard<std::mutex> lock(mutex_);
    sizes_[address] = size;
    lent_[address] = std::move(buffer);
    return reinterpret_cast<intptr_t>(address);
}

void MessageWindow::HandLine(const char16_t* line)
{
    if (line == nullptr)
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    const auto found = sizes_.find(line);
    // A lent buffer is read up to the size asked for, so a sender that left out the end mark
    // cannot cause a read past it.
    const size_t limit = found != sizes_.end() ? found->second : MaxForeignLine;
    const std::u16string text(line, platform::BoundedLength(line, limit));
    ++lines_;
    // The test for empty text is needed because lastShown_ starts empty: a first empty line would
    // otherwise count as a repeat.
    if (!verbose_ && !text.empty() && text == lastShown_) {
        ++repeats_;  // a line the same as the one before: counted, said once when another comes
    } else if (verbose_ || text.substr(0, 5) != kInformation) {
        // The pending count must come out before the new line, since it speaks of "the line
        // above". A hidden information line does not get here and leaves lastShown_ alone, so A,
        // hidden line, A still counts the second A as a repeat.
        SayRepeats();
        const std::string utf8 = platform::ToUtf8(text);
        std::fprintf(out_, "%s\n", utf8.c_str());
        std::fflush(out_);
        lastShown_ = text;
    }
    // Copied under the lock but called after unlocking: the mutex is not recursive, so an observer
    // that asks for linesReceived() would otherwise deadlock.
    auto observer = onLine;
    lock.unlock();
    if (observer)
        observer(text);
}

void MessageWindow::TakeBack(const char16_t* buffer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A buffer the window never lent is ignored.
    sizes_.erase(buffer);
    lent_.erase(buffer);
}

void MessageWindow::PrintHelpRequest(uintptr_t topic, intptr_t entry)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::fprintf(out_, "qimhost: help requested on %s (topic %ju, library entry %jd)\n", HelpTopicName(topic),
                 static_cast<uintmax_t>(topic), static_cast<intmax_t>(entry));
    std::fflush(out_);
}

bool MessageWindow::modalOpen() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return modalOpen_;
}

size_t MessageWindow::linesReceived() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

size_t MessageWindow::buffersOutstanding() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lent_.size();
}

}  // namespace qimhost
