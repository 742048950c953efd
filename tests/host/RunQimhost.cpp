/*
 * Starts this build's qimhost for the tests, either in place of the calling process or through
 * RunProgram, which hands back its outcome. Both ways find the program through BinaryPath.
 */
#include "tests/host/RunQimhost.h"

#include <unistd.h>

#include "tests/support/HostHarness.h"

namespace hosttest {

void ExecQimhost(const std::vector<std::string>& args)
{
    const std::string program = qimtest::BinaryPath("qimhost");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only if execv fails; _exit skips the exit handlers and stdio buffers inherited from
    // the parent.
    _exit(127);
}

Outcome RunQimhost(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                   const std::vector<std::string>& unset)
{
    return qimtest::RunProgram(qimtest::BinaryPath("qimhost"), args, environment, unset);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace hosttest
