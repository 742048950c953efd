/*
 * Holds the process's one opener pointer, null until set; the atomic keeps concurrent setting and
 * reading free of data races.
 */
#include "widgets/win32/TestBenchOpener.h"

#include <atomic>

namespace qimtra {

namespace {
std::atomic<TestBenchOpener*> opener{nullptr};
}  // namespace

void SetTestBenchOpener(TestBenchOpener* open) { opener.store(open); }

TestBenchOpener* InstalledTestBenchOpener() { return opener.load(); }

}  // namespace qimtra
