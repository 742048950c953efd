#include "tests/host/RunQimhost.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/HostHarness.h"

namespace hosttest {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void ExecQimhost(const std::vector<std::string>& args)
{
    const std::string program = qimtest::BinaryPath("qimhost");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

Outcome RunQimhost(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                   const std::vector<std::string>& unset)
{
    const std::string base =
        (std::filesystem::temp_directory_path() / ("qimhost-run-" + std::to_string(getpid()))).string();
    const std::string outPath = base + ".out", errPath = base + ".err";
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        for (const std::string& name : unset)
            unsetenv(name.c_str());
        for (const std::string& entry : environment)
            putenv(const_cast<char*>(entry.c_str()));
        ExecQimhost(args);
    }
    Outcome run;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child)
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadAll(outPath);
    run.err = ReadAll(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace hosttest
