// Runs qimhost of this build as a user does, with its stdout and stderr kept apart.
#pragma once

#include <string>
#include <vector>

#include "tests/support/FileText.h"
#include "tests/support/RunProgram.h"

namespace hosttest {

using Outcome = qimtest::ProgramRun;
using qimtest::ReadFile;

// `environment` entries (NAME=VALUE) are added, `unset` names removed.
Outcome RunQimhost(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
                   const std::vector<std::string>& unset = {});

// In a child process: replaces it with qimhost of this build and `args` (never returns).
[[noreturn]] void ExecQimhost(const std::vector<std::string>& args);

bool Contains(const std::string& text, const std::string& part);

}  // namespace hosttest
