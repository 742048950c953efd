// Detects arithmetic faults (division by zero, overflow, invalid operation) in
// a stretch of floating-point code through the status flags, without traps.
// The caller's floating-point state is kept around it (platform/FloatState.h):
// a flag set before the stretch does not count, none raised in it leaks out.
#pragma once

#include "platform/FloatState.h"

namespace qimtra {

class FloatFaultScope {
public:
    FloatFaultScope() = default;
    FloatFaultScope(const FloatFaultScope&) = delete;
    FloatFaultScope& operator=(const FloatFaultScope&) = delete;

    // True when a fault happened since the scope began (or since Clear()). Pass
    // the results whose arithmetic is to be covered: the compiler knows nothing of
    // the status flags and would otherwise be free to compute them after the test.
    template <class... Values>
    bool Faulted(const Values&... computed) const
    {
        (ComputedBefore(computed), ...);
        return state_.Faulted();
    }
    void Clear() { state_.Clear(); }

    template <class Value>
    static void ComputedBefore(const Value& value)
    {
        asm volatile("" : : "m"(value) : "memory");
    }

private:
    platform::FloatStateScope state_;
};

}  // namespace qimtra
