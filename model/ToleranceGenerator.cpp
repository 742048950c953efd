#include "model/ToleranceGenerator.h"

#include <chrono>

namespace qimtra {

namespace {

// A bijection of 64-bit values that scatters neighbours (the finaliser of
// splitmix64): distinct reseed values stay distinct seeds, and seeds one apart
// start unrelated streams.
uint64_t Scatter(uint64_t x)
{
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

}  // namespace

uint64_t SystemClockTicks()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

void ToleranceGenerator::Reseed()
{
    std::lock_guard<std::mutex> guard(mutex_);
    uint64_t value = !seed_ ? clock_() : last_ ? *last_ + 1 : *seed_;
    if (last_ && value <= *last_)
        value = *last_ + 1;
    last_ = value;
    engine_.seed(Scatter(value));
}

double ToleranceGenerator::Draw()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // 53 random bits scaled into [0, 1): never 1.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

void ToleranceGenerator::SetSeed(std::optional<uint64_t> seed)
{
    std::lock_guard<std::mutex> guard(mutex_);
    seed_ = seed;
    if (seed)
        last_.reset();
}

ToleranceClock ToleranceGenerator::SetClock(ToleranceClock clock)
{
    std::lock_guard<std::mutex> guard(mutex_);
    const ToleranceClock previous = clock_;
    clock_ = clock;
    return previous;
}

ToleranceGenerator& LibraryToleranceGenerator()
{
    static ToleranceGenerator generator;
    return generator;
}

}  // namespace qimtra
