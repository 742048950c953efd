// The generator behind the tolerances' random dispersion: one for the whole
// library, reseeded before every derivation.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <random>

namespace qimtra {

// Ticks of a clock (the system clock's nanoseconds in the library).
using ToleranceClock = uint64_t (*)();

uint64_t SystemClockTicks();

class ToleranceGenerator {
public:
    explicit ToleranceGenerator(ToleranceClock clock = SystemClockTicks) : clock_(clock) {}

    // Starts a fresh stream of draws. Its seed comes from the clock, moved one
    // past the previous reseed's whenever the clock has not advanced (two
    // transistors initialised within one tick, or a coarse clock): successive
    // reseeds never repeat. With a seed set, the clock is not read and the
    // reseeds run seed, seed + 1, ... so the same seed gives the same spreads.
    void Reseed();

    // A uniform number in [0, 1).
    double Draw();

    // A fixed starting seed for reproducible spreads; nothing returns to the clock.
    void SetSeed(std::optional<uint64_t> seed);

    // The clock it reads; returns the one it replaces.
    ToleranceClock SetClock(ToleranceClock clock);

private:
    std::mutex mutex_;
    ToleranceClock clock_;
    std::optional<uint64_t> seed_;
    std::optional<uint64_t> last_;  // the value of the last reseed
    std::mt19937_64 engine_;
};

// The library's one generator (shared by the host's calls and the test bench's).
ToleranceGenerator& LibraryToleranceGenerator();

}  // namespace qimtra
