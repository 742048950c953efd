// A failed property in a fuzz target: the reason goes to stderr and the process
// aborts, which libFuzzer records as a crash with its input (and the replay test
// as a failure).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#define QIM_FUZZ_CHECK(condition, reason)                                                           \
    do {                                                                                            \
        if (!(condition)) {                                                                         \
            std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, std::string(reason).c_str());   \
            std::abort();                                                                           \
        }                                                                                           \
    } while (false)
