/*
 * Forks processes that run a test's function apart from the test program and report back. Start
 * makes a pipe and forks; the child writes its text there and leaves, and Finish reads to the end
 * of the pipe before reaping it. InChild chains the two, while InChildrenTogether starts its
 * children behind a second pipe and closes that pipe to release them. StartChild reports by exit
 * status alone and leaves the waiting to its caller.
 */
#include "tests/support/ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

namespace qimtest {

namespace {

struct Started {
    pid_t pid = -1;
    int output = -1;  // read end of the child's pipe
};

// Forks a child that waits until the pipe `go` is closed (when given), runs `body`
// and sends its text back.
Started Start(const std::function<std::string()>& body, unsigned secondsAllowed, const int* go)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    if (pid == 0) {
        close(fds[0]);
        if (go != nullptr) {
            // The child's own copy of the write end has to go first, or the read below would never
            // see the end of the pipe.
            close(go[1]);
            char byte = 0;
            while (read(go[0], &byte, 1) < 0) {
            }
            close(go[0]);
        }
        // Set after the release, so time spent waiting for the other children does not count.
        if (secondsAllowed > 0)
            alarm(secondsAllowed);
        std::string text;
        try {
            text = body();
        } catch (...) {
            text = "exception";
        }
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    // Without this the read in Finish would wait for an end that never comes, and children forked
    // later would inherit the write end too.
    close(fds[1]);
    return {pid, fds[0]};
}

ChildResult Finish(const Started& started)
{
    ChildResult result;
    if (started.pid < 0)
        return result;
    char chunk[4096];
    // Reading comes before waitpid because a child with more text than the pipe holds blocks in
    // write until someone reads.
    for (ssize_t n; (n = read(started.output, chunk, sizeof chunk)) > 0;)
        result.text.append(chunk, static_cast<size_t>(n));
    close(started.output);
    int status = 0;
    waitpid(started.pid, &status, 0);
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return result;
}

}  // namespace

ChildResult InChild(const std::function<std::string()>& body, unsigned secondsAllowed)
{
    return Finish(Start(body, secondsAllowed, nullptr));
}

std::vector<ChildResult> InChildrenTogether(const std::vector<std::function<std::string()>>& bodies,
                                            unsigned secondsAllowed)
{
    int go[2];
    if (pipe(go) != 0)
        return std::vector<ChildResult>(bodies.size());
    std::vector<Started> started;
    for (const auto& body : bodies)
        started.push_back(Start(body, secondsAllowed, go));
    close(go[0]);
    close(go[1]);  // every waiting child reads the end of the pipe at once
    std::vector<ChildResult> results;
    for (const Started& child : started)
        results.push_back(Finish(child));
    return results;
}

pid_t StartChild(const std::function<bool()>& body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        bool ok = false;
        try {
            ok = body();
        } catch (...) {
        }
        _exit(ok ? 0 : 1);
    }
    return pid;
}

bool RunsAsRoot() { return geteuid() == 0; }

bool BecomeUnprivileged()
{
    if (!RunsAsRoot())
        return true;
    // The group goes first: after setuid the process no longer has the right to change it.
    return setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

bool GiveToUnprivileged(const std::string& path)
{
    return !RunsAsRoot() || chown(path.c_str(), kNobody, kNobody) == 0;
}

}  // namespace qimtest
