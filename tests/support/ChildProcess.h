// Test bodies run in processes of their own: to drop to an ordinary user for real
// permission checks (root reads and writes anything), to be killed, or to guard
// against a call that could block for ever.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace qimtest {

inline constexpr uid_t kNobody = 65534;

struct ChildResult {
    bool exited = false;  // ended through _exit rather than a signal
    int status = -1;      // exit status, or the signal that ended it
    std::string text;     // what the child returned, sent through a pipe
};

// Runs `body` in a forked child and waits for it; its text comes back through a
// pipe. The child leaves with _exit so that nothing of the test program's teardown
// runs twice. With `secondsAllowed` > 0 the child is ended by SIGALRM after that long.
ChildResult InChild(const std::function<std::string()>& body, unsigned secondsAllowed = 0);

// Runs each body in a child of its own, all released at the same moment, and waits
// for them all; the results are in the order of the bodies.
std::vector<ChildResult> InChildrenTogether(const std::vector<std::function<std::string()>>& bodies,
                                            unsigned secondsAllowed = 0);

// Starts `body` in a forked child without waiting; the child _exits with status 0
// when `body` returns true, 1 otherwise. Returns the child's process id (or -1).
pid_t StartChild(const std::function<bool()>& body);

// As root, becomes the user and group "nobody" (65534) for good; false when
// that is not possible. Any other user is unprivileged already and stays who
// it is: the permission cases hold for it just as well.
bool BecomeUnprivileged();

// Whether the tests run as root, who alone may give a file to another user.
bool RunsAsRoot();

// Gives `path` to the user who runs the permission cases (BecomeUnprivileged):
// to nobody when running as root; another user's files are theirs already.
bool GiveToUnprivileged(const std::string& path);

}  // namespace qimtest
