/*
 * Plays the host's side of the message protocol and keeps what it saw. Receive answers messages
 * from the public settings, lends and takes back text buffers, and appends each message to the
 * list that Lines filters afterwards.
 */
#include "tests/support/RecordingWindow.h"

#include <algorithm>

#include "platform/Text.h"

namespace qimtest {

RecordingWindow::RecordingWindow() = default;

intptr_t RecordingWindow::Receive(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    RecordingWindow* window = this;
    SentMessage sent{msg, wParam, lParam, {}};
    intptr_t answer = 0;
    switch (msg) {
    case WM_USER + 5:
        if (window->lendBuffers) {
            // lent_ owns the buffer until the window is destroyed, so the pointer stays valid even
            // after it was given back. For wParam 16 it has 17 units: 16 of filler, which shows
            // where the borrower wrote nothing, and a final zero.
            window->lent_.push_back(std::make_unique<char16_t[]>(wParam + 1));
            char16_t* buffer = window->lent_.back().get();
            std::fill(buffer, buffer + wParam + 1, u'\xAAAA');
            buffer[wParam] = 0;
            window->outstanding_.push_back(buffer);
            answer = reinterpret_cast<intptr_t>(buffer);
        }
        break;
    case WM_USER + 4:
        // Copied now, so the record does not depend on the sender's buffer afterwards; the text
        // has to end in a zero.
        sent.text = reinterpret_cast<const char16_t*>(wParam);
        answer = window->handLineAnswer;
        break;
    case WM_USER + 6: {
        auto found = std::find(window->outstanding_.begin(), window->outstanding_.end(),
                               reinterpret_cast<char16_t*>(wParam));
        if (found != window->outstanding_.end())
            window->outstanding_.erase(found);
        break;
    }
    case WM_USER:
        answer = lParam == 0 ? window->leaveAnswer : 0;
        break;
    default:
        break;
    }
    window->messages.push_back(std::move(sent));
    return answer;
}

std::vector<std::u16string> RecordingWindow::Lines() const
{
    std::vector<std::u16string> lines;
    for (const SentMessage& m : messages)
        if (m.msg == WM_USER + 4)
            lines.push_back(m.text);
    return lines;
}

std::vector<std::string> RecordingWindow::LinesUtf8() const
{
    std::vector<std::string> lines;
    for (const std::u16string& line : Lines())
        lines.push_back(platform::ToUtf8(line));
    return lines;
}

// Clear empties messages only, so loans from before it still count.
bool RecordingWindow::AllBuffersReturned() const { return outstanding_.empty(); }

}  // namespace qimtest
