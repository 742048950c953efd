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

    // True when a fault happened since the scope began (or since Clear()).
    bool Faulted() const { return std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID) != 0; }
    void Clear() { std::feclearexcept(FE_ALL_EXCEPT); }

private:
    std::fenv_t saved_;
};

}  // namespace qimtra
