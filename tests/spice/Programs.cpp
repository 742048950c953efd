#include "tests/spice/Programs.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "tests/support/HostHarness.h"

namespace spicetest {

namespace fs = std::filesystem;

constexpr int kRunLimitSeconds = 120;

namespace {

struct Scratch {
    std::vector<fs::path> folders;
    ~Scratch()
    {
        if (std::getenv("QIM_SPICE_KEEP") != nullptr)  // for a look at the netlists afterwards
            return;
        std::error_code ignored;
        for (const fs::path& f : folders)
            fs::remove_all(f, ignored);
    }
};

Scratch& Folders()
{
    static Scratch scratch;
    return scratch;
}

}  // namespace

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ScratchFolder(const std::string& name)
{
    static std::mutex guard;
    const std::lock_guard<std::mutex> lock(guard);
    static int count = 0;
    const fs::path folder =
        fs::temp_directory_path() / ("qim-spice-" + std::to_string(getpid()) + "-" + std::to_string(++count) + "-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    Folders().folders.push_back(folder);
    return folder.string();
}

Outcome Run(const std::string& program, const std::vector<std::string>& args)
{
    const std::string base = ScratchFolder("run") + "/run";
    const std::string outPath = base + ".out", errPath = base + ".err";
    // Everything the child needs is made before fork: tests run several at once from threads.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out, 1);
        dup2(err, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out);
    close(err);
    Outcome run;
    int status = 0;
    // A run that hangs is killed: it fails the test instead of holding it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRunLimitSeconds);
    pid_t done = 0;
    while (child > 0 && (done = waitpid(child, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            done = waitpid(child, &status, 0);
            run.err = "killed after " + std::to_string(kRunLimitSeconds) + " s\n";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (done == child)
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(outPath);
    run.err += ReadFile(errPath);
    return run;
}

std::string SampleFolder() { return std::string(QIM_SOURCE_DIR) + "/examples"; }

Outcome RunQimhostOn(const std::string& folder, const std::vector<std::string>& args)
{
    std::vector<std::string> all{"--db", folder};
    all.insert(all.end(), args.begin(), args.end());
    return Run(qimtest::BinaryPath("qimhost"), all);
}

Outcome RunQimhost(const std::vector<std::string>& args) { return RunQimhostOn(SampleFolder(), args); }

bool HaveNgspice() { return Run("ngspice", {"--version"}).status == 0; }

}  // namespace spicetest
