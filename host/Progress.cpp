/*
 * Turns step counts into a redrawn bar or plain log lines, writing only when the displayed figure
 * changes. Update remembers the last figure in shown_, and Finish closes the run. An Update after
 * Finish begins a new run.
 */
#include "host/Progress.h"

#include <unistd.h>

#include <algorithm>

#include "host/Host.h"

namespace qimhost {

namespace {

constexpr int kBarWidth = 40;
constexpr char kFilled[] = "########################################";

}  // namespace

Progress::Progress(const Host& host, std::FILE* out)
    : Progress(host.ShowsProgress(), isatty(fileno(out)) == 1, out)
{
}

Progress::Progress(bool show, bool terminal, std::FILE* out) : out_(out), show_(show), terminal_(terminal) {}

void Progress::Update(int64_t done, int64_t total, const std::string& what)
{
    if (!show_)
        return;
    if (finished_) {  // a new run of the work
        finished_ = false;
        // No percent or tenth equals -1, so the first Update writes even at 0%.
        shown_ = -1;
    }
    // A total of zero counts as complete, which also avoids dividing by it. Step 3 of 21 gives 300
    // / 21 = 14%, which fills 14 * 40 / 100 = 5 places.
    const int percent =
        total > 0 ? static_cast<int>(std::clamp<int64_t>(done * 100 / total, 0, 100)) : 100;
    if (terminal_) {
        if (percent == shown_)
            return;
        shown_ = percent;
        const int filled = percent * kBarWidth / 100;
        std::fprintf(out_, "\r[%.*s%*s] %3d%% %s", filled, kFilled, kBarWidth - filled, "", percent, what.c_str());
        open_ = true;
    } else {
        const int tenth = percent / 10;
        if (tenth == shown_)
            return;
        shown_ = tenth;
        std::fprintf(out_, "progress %3d%% %s\n", tenth * 10, what.c_str());
    }
    std::fflush(out_);
}

void Progress::Finish(const std::string& summary)
{
    if (!show_ || finished_)
        return;
    // On a terminal, nothing is written if no bar was drawn.
    if (open_)
        std::fprintf(out_, "\r[%s] 100%% %s\n", kFilled, summary.c_str());
    else if (!terminal_)
        std::fprintf(out_, "progress done, %s\n", summary.c_str());
    open_ = false;
    finished_ = true;  // said once, until the next Update starts anew
    std::fflush(out_);
}

}  // namespace qimhost
