// Runs a program of this build, or one on PATH, as a user does: its own
// process, its stdout and stderr kept apart, a time limit.
#pragma once

#include <string>
#include <vector>

namespace qimtest {

struct ProgramRun {
    int status = -1;  // exit code; 128 + signal when killed; -1 when it could not be started
    std::string out;
    std::string err;
};

// Runs `program` (a path, or a name looked up on PATH) with `args`. The
// `environment` entries (NAME=VALUE) are added or replace the test's own, the
// `unset` names are removed. A run that outlasts `secondsAllowed` is killed,
// and its stderr says so: it fails the test instead of holding it.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment = {}, const std::vector<std::string>& unset = {},
                      int secondsAllowed = 120);

}  // namespace qimtest
