// The calling thread's floating-point control and status, kept across a call
// into the library. A host may call with exception flags already set, with
// exceptions unmasked (a trap at the first division by zero) or with another
// rounding or precision; none of that may change what the library computes,
// and nothing the library's arithmetic raises may reach the host.
//
// A scope saves the caller's state, gives the library its own (every
// exception masked, no flag set, rounding to nearest, no flush to zero, the
// x87 unit at full precision; only the x87 unit's denormal, underflow and
// inexact flags may stay as the caller left them), and restores the caller's
// state exactly at its end. On x86 both units are handled by their own instructions: SSE (MXCSR),
// which all double arithmetic uses, and the x87 unit, which some runtimes'
// mathematical functions still use (MinGW's fenv functions touch only the
// latter). Elsewhere the C library's fenv does the same.
#pragma once

#include <cstdint>

#if !defined(__x86_64__) && !defined(__i386__)
#include <cfenv>
#endif

namespace platform {

class FloatStateScope {
public:
    FloatStateScope() noexcept { Enter(); }
    ~FloatStateScope() { Leave(); }
    FloatStateScope(const FloatStateScope&) = delete;
    FloatStateScope& operator=(const FloatStateScope&) = delete;

    // Whether an invalid operation, a division by zero or an overflow happened
    // since the scope began (or since Clear()).
    bool Faulted() const noexcept;
    void Clear() noexcept;

private:
    void Enter() noexcept;
    void Leave() noexcept;

#if defined(__x86_64__) || defined(__i386__)
public:
    // The library's own state.
    static constexpr uint32_t kOwnMxcsr = 0x1F80;      // all masked, no flag, nearest, no FTZ/DAZ
    static constexpr uint16_t kOwnX87Control = 0x037F;  // all masked, 64-bit mantissa, nearest
    // Exception flags: invalid, denormal, divide by zero, overflow, underflow, inexact.
    static constexpr uint32_t kFlags = 0x3F;
    // Those that mean a computation went wrong: invalid, divide by zero, overflow.
    static constexpr uint32_t kFaults = 0x01 | 0x04 | 0x08;
    // The x87 status bits a scope clears: the flags, the stack fault and the summary.
    static constexpr uint16_t kX87Status = 0xFF;

    static uint32_t Mxcsr() noexcept
    {
        uint32_t value;
        asm volatile("stmxcsr %0" : "=m"(value));
        return value;
    }
    static void SetMxcsr(uint32_t value) noexcept { asm volatile("ldmxcsr %0" : : "m"(value) : "memory"); }
    static uint16_t X87Control() noexcept
    {
        uint16_t value;
        asm volatile("fnstcw %0" : "=m"(value));
        return value;
    }
    static uint16_t X87Status() noexcept
    {
        uint16_t value;
        asm volatile("fnstsw %0" : "=a"(value));
        return value;
    }

private:
    // The x87 environment as fnstenv stores it (28 bytes in 32- and 64-bit mode).
    struct X87Environment {
        uint16_t words[14];
    };

    // The status flags that mean nothing went wrong (denormal, underflow,
    // inexact): a caller that leaves only those set, which long double
    // arithmetic does at nearly every operation, keeps them in place.
    static constexpr uint16_t kHarmlessX87 = 0x02 | 0x10 | 0x20;

    uint32_t callerMxcsr_ = 0;
    bool x87Kept_ = false;  // the caller's x87 state was not the library's: saved whole
    uint16_t callerX87Flags_ = 0;  // otherwise the harmless flags the caller had set
    X87Environment callerX87_{};
#else
    std::fenv_t caller_{};
#endif
};

#if defined(__x86_64__) || defined(__i386__)

inline void FloatStateScope::Enter() noexcept
{
    callerMxcsr_ = Mxcsr();
    if (callerMxcsr_ != kOwnMxcsr)
        SetMxcsr(kOwnMxcsr);
    // Most callers already have the library's x87 control, and at most the
    // harmless flags set; only the others pay for saving and reloading the
    // whole environment (a few hundred cycles a call). The harmless flags stay
    // as they are: nothing the library computes reads them, and faults are
    // told by the other flags.
    const uint16_t status = X87Status() & kX87Status;
    x87Kept_ = X87Control() != kOwnX87Control || (status & ~kHarmlessX87) != 0;
    callerX87Flags_ = x87Kept_ ? 0 : status;
    if (x87Kept_) {
        asm volatile("fnstenv %0" : "=m"(callerX87_));
        asm volatile("fnclex");
        const uint16_t own = kOwnX87Control;
        asm volatile("fldcw %0" : : "m"(own) : "memory");
    }
}

inline void FloatStateScope::Leave() noexcept
{
    // Loading the caller's MXCSR costs less than reading the current one to
    // compare: that read waits for every pending operation.
    SetMxcsr(callerMxcsr_);
    if (x87Kept_) {
        asm volatile("fldenv %0" : : "m"(callerX87_) : "memory");
        return;
    }
    const uint16_t status = X87Status() & kX87Status;
    if (status != callerX87Flags_) {
        if (callerX87Flags_ == 0) {
            asm volatile("fnclex");
        } else {
            // The library raised a flag the caller had not: the caller's flags
            // alone are put back, through the environment.
            X87Environment now;
            asm volatile("fnstenv %0" : "=m"(now));
            now.words[2] = static_cast<uint16_t>((now.words[2] & ~kX87Status) | callerX87Flags_);
            asm volatile("fldenv %0" : : "m"(now) : "memory");
        }
    }
    if (X87Control() != kOwnX87Control) {
        const uint16_t own = kOwnX87Control;
        asm volatile("fldcw %0" : : "m"(own) : "memory");
    }
}

inline bool FloatStateScope::Faulted() const noexcept
{
    asm volatile("" : : : "memory");
    return ((Mxcsr() | X87Status()) & kFaults) != 0;
}

inline void FloatStateScope::Clear() noexcept
{
    if ((Mxcsr() & kFlags) != 0)
        SetMxcsr(Mxcsr() & ~kFlags);
    if ((X87Status() & kX87Status) != 0)
        asm volatile("fnclex");
}

#else

inline void FloatStateScope::Enter() noexcept
{
    std::feholdexcept(&caller_);
    std::fesetround(FE_TONEAREST);
}

inline void FloatStateScope::Leave() noexcept { std::fesetenv(&caller_); }

inline bool FloatStateScope::Faulted() const noexcept
{
    return std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID) != 0;
}

inline void FloatStateScope::Clear() noexcept { std::feclearexcept(FE_ALL_EXCEPT); }

#endif

}  // namespace platform
