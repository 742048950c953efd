// Runs qimhost of this build as a user does, with its stdout and stderr kept apart.
#pragma once

#include <string>
#include <vector>

namespace hosttest {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// `environment` entries (NAME=VALUE) are added, `unset` names removed.
Outcome RunQimhost(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
                   const std::vector<std::string>& unset = {});

// In a child process: replaces it with qimhost of this build and `args` (never returns).
[[noreturn]] void ExecQimhost(const std::vector<std::string>& args);

bool Contains(const std::string& text, const std::string& part);
std::string ReadAll(const std::string& path);

}  // namespace hosttest
