/*
 * Runs a program to its end and collects its exit status and both output streams. RunProgram
 * prepares arguments, environment and capture files, forks, and in the child points stdout and
 * stderr at the files before exec. The parent polls until the child ends or the deadline passes,
 * then reads the files back and removes them. Because the output goes to files, a program that
 * writes a lot cannot block on a full pipe while the parent only polls.
 */
#include "tests/support/RunProgram.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/FileText.h"

extern char** environ;

namespace qimtest {

namespace {

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The child's environment, made before fork: the test's own less the names
// unset or given again, then the entries given.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& environment,
                                          const std::vector<std::string>& unset)
{
    std::vector<std::string> dropped = unset;
    // Names given again are dropped from the inherited entries; otherwise a name could stand twice
    // in the child's environment.
    for (const std::string& entry : environment)
        dropped.push_back(NameOf(entry));
    std::vector<std::string> result;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::find(dropped.begin(), dropped.end(), NameOf(*e)) == dropped.end())
            result.emplace_back(*e);
    result.insert(result.end(), environment.begin(), environment.end());
    return result;
}

// A file of its own for one stream of one run (tests run programs from several threads).
int OpenCapture(std::string& path)
{
    path = (std::filesystem::temp_directory_path() / "qimtest-run-XXXXXX").string();
    // mkstemp writes the unique name over the X's in path, which is how the caller learns it.
    const int fd = mkstemp(path.data());
    // Closes this descriptor at exec; the copies that dup2 makes on 1 and 2 do not carry the flag,
    // so the program keeps its stdout and stderr.
    if (fd >= 0)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

// The pointers lead into texts, which must outlive them unchanged; exec needs the closing null.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment, const std::vector<std::string>& unset,
                      int secondsAllowed)
{
    ProgramRun run;
    // Everything the child needs is made before fork: only async-signal-safe calls follow it.
    std::vector<std::string> argTexts{program};
    argTexts.insert(argTexts.end(), args.begin(), args.end());
    std::vector<std::string> envTexts = ChildEnvironment(environment, unset);
    std::vector<char*> argv = Pointers(argTexts), envp = Pointers(envTexts);
    std::string outPath, errPath;
    const int out = OpenCapture(outPath);
    const int err = OpenCapture(errPath);
    if (out < 0 || err < 0) {
        run.err = "cannot make the files for the program's output\n";
        for (int fd : {out, err})
            if (fd >= 0)
                close(fd);
        return run;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(out, 1);
        dup2(err, 2);
        // Looks the name up on this process's PATH, not on one given in envp.
        execvpe(argv[0], argv.data(), envp.data());
        // Reached only when exec fails, so such a run reports 127, while a failed fork leaves -1.
        _exit(127);
    }
    close(out);
    close(err);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(secondsAllowed);
    pid_t done = 0;
    while (child > 0 && (done = waitpid(child, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Reaps the child; one ended by SIGKILL (9) is reported as 137.
            done = waitpid(child, &status, 0);
            run.err = "killed after " + std::to_string(secondsAllowed) + " s\n";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (done == child)
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(outPath);
    run.err += ReadFile(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}

}  // namespace qimtest
