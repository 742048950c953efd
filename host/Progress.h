// A progress bar on stderr for a long command. On a terminal it redraws one
// line with carriage returns; elsewhere it stays silent unless --progress
// forces it, and then writes a plain line every tenth of the work, so that a
// log holds no carriage return.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace qimhost {

class Host;

class Progress {
public:
    explicit Progress(const Host& host, std::FILE* out = stderr);
    Progress(bool show, bool terminal, std::FILE* out);

    // `done` of `total` steps; `what` says where the work stands ("curve 3/21").
    void Update(int64_t done, int64_t total, const std::string& what);
    // Ends the bar (a terminal's line is completed with `summary`); once until
    // the next Update, which starts a new bar.
    void Finish(const std::string& summary);

private:
    std::FILE* out_;
    bool show_;
    bool terminal_;
    int shown_ = -1;  // percent (terminal) or tenth (log) last written
    bool open_ = false;
    bool finished_ = false;
};

}  // namespace qimhost
