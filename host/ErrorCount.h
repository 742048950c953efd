// Counts the plug-in's error lines ("0101;...") in the message window while a
// command runs; the window's observer is its own until it ends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/Host.h"
#include "platform/Text.h"

namespace qimhost {

class ErrorCount {
public:
    explicit ErrorCount(Host& host) : host_(host)
    {
        host_.Messages().onLine = [this](std::u16string_view line) {
            if (line.substr(0, 5) == u"0101;") {
                ++count_;
                last_ = line;
            }
        };
    }
    ~ErrorCount() { host_.Messages().onLine = nullptr; }
    ErrorCount(const ErrorCount&) = delete;
    ErrorCount& operator=(const ErrorCount&) = delete;

    size_t Count() const { return count_; }
    // The last error line without its "0101;QimTra.dll;" prefix.
    std::string LastReason() const
    {
        std::u16string_view reason = last_;
        for (int field = 0; field < 2 && reason.find(u';') != std::u16string_view::npos; ++field)
            reason.remove_prefix(reason.find(u';') + 1);
        return platform::ToUtf8(std::u16string(reason));
    }

private:
    Host& host_;
    size_t count_ = 0;
    std::u16string last_;
};

}  // namespace qimhost
