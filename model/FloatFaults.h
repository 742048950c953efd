// Detects arithmetic faults (division by zero, overflow, invalid operation) in
// a stretch of floating-point code through the status flags, without traps.
#pragma once

#include <cfenv>

namespace qimtra {

class FloatFaultScope {
public:
    FloatFaultScope() { std::feholdexcept(&saved_); }
    ~FloatFaultScope() { std::fesetenv(&saved_); }
    FloatFaultScope(const FloatFaultScope&) = delete;
    FloatFaultScope& operator=(const FloatFaultScope&) = delete;

    // True when a fault happened since the scope began (or since Clear()). Pass
    // the results whose arithmetic is to be covered: the compiler knows nothing of
    // the status flags and would otherwise be free to compute them after the test.
    template <class... Values>
    bool Faulted(const Values&... computed) const
    {
        (ComputedBefore(computed), ...);
        return std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID) != 0;
    }
    void Clear() { std::feclearexcept(FE_ALL_EXCEPT); }

    template <class Value>
    static void ComputedBefore(const Value& value)
    {
        asm volatile("" : : "m"(value) : "memory");
    }

private:
    std::fenv_t saved_;
};

}  // namespace qimtra
