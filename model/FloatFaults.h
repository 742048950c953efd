// Detects arithmetic faults (division by zero, overflow, invalid operation) in
// a stretch of floating-point code through the status flags, without traps.
// The caller's floating-point state is kept around it (platform/FloatState.h):
// a flag set before the stretch does not count, none raised in it leaks out.
#pragma once

#include <cerrno>

#include "platform/FloatState.h"

namespace qimtra {

class FloatFaultScope {
public:
    FloatFaultScope() { BeginMathErrors(); }
    ~FloatFaultScope() { EndMathErrors(); }
    FloatFaultScope(const FloatFaultScope&) = delete;
    FloatFaultScope& operator=(const FloatFaultScope&) = delete;

    // True when a fault happened since the scope began (or since Clear()). Pass
    // the results whose arithmetic is to be covered: the compiler knows nothing of
    // the status flags and would otherwise be free to compute them after the test.
    template <class... Values>
    bool Faulted(const Values&... computed) const
    {
        (ComputedBefore(computed), ...);
        return state_.Faulted() || MathErrorReported();
    }
    void Clear()
    {
        state_.Clear();
        ClearMathErrors();
    }

    template <class Value>
    static void ComputedBefore(const Value& value)
    {
        asm volatile("" : : "m"(value) : "memory");
    }

private:
    // The caller's errno is kept: the functions below may set it.
    void BeginMathErrors()
    {
        callerErrno_ = errno;
        errno = 0;
    }
    void EndMathErrors() { errno = callerErrno_; }
    void ClearMathErrors() { errno = 0; }
#ifdef _WIN32
    // MinGW's mathematical functions report an overflow (exp), a pole (log of
    // 0) or a domain error (the root or the logarithm of a negative number)
    // through errno alone, without raising the flag; they never set it for an
    // underflow.
    bool MathErrorReported() const { return errno == EDOM || errno == ERANGE; }
#else
    // The C library raises the flags itself (and sets errno for underflows too).
    bool MathErrorReported() const { return false; }
#endif
    int callerErrno_ = 0;
    platform::FloatStateScope state_;
};

}  // namespace qimtra
