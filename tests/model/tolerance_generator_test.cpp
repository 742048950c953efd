// The tolerances' generator: reseeds that never repeat, even on a clock that
// stands still, uniform draws in [0, 1), and a seed that a caller may set.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "model/CalParTr.h"
#include "model/ToleranceGenerator.h"
#include "platform/Text.h"
#include "tests/model/ModelFixture.h"

using namespace qimtra;

namespace {

// Returns the same instant on every call, so any difference between two reseeds has to come from
// the generator itself.
uint64_t FrozenClock() { return 1'700'000'000'000'000'000ULL; }

// Takes the generator by reference, so the draws advance the caller's stream and a second call
// continues where the first stopped.
std::vector<double> Draws(ToleranceGenerator& generator, int count)
{
    std::vector<double> draws;
    for (int k = 0; k < count; ++k)
        draws.push_back(generator.Draw());
    return draws;
}

// The library's generator on a frozen clock for one test, then back.
struct FrozenLibraryClock {
    // SetClock hands back the clock it replaces, which the destructor reinstalls.
    FrozenLibraryClock() : previous(LibraryToleranceGenerator().SetClock(FrozenClock)) {}
    ~FrozenLibraryClock()
    {
        // Runs even when an ASSERT leaves the test early. Clearing the seed as well keeps a seed
        // set by one test from fixing the draws of the next.
        LibraryToleranceGenerator().SetClock(previous);
        LibraryToleranceGenerator().SetSeed(std::nullopt);
    }
    ToleranceClock previous;
};

}  // namespace

TEST(ToleranceGenerator, ReseedsOnAFrozenClockStartDifferentStreams)
{
    ToleranceGenerator generator(FrozenClock);
    std::set<std::vector<double>> streams;
    for (int reseed = 0; reseed < 1000; ++reseed) {
        generator.Reseed();
        // A stream equal to an earlier one is not inserted again, so a single repeat among the
        // 1000 leaves the set short.
        streams.insert(Draws(generator, 4));
    }
    EXPECT_EQ(streams.size(), 1000u);
}

TEST(ToleranceGenerator, DrawsAreUniformInTheHalfOpenUnitInterval)
{
    ToleranceGenerator generator(FrozenClock);
    constexpr int kBins = 10, kDraws = 100000;
    std::array<int, kBins> counts{};
    double sum = 0;
    for (int k = 0; k < kDraws; ++k) {
        // k = 0 reseeds too, which makes 100000 / 8 = 12500 streams of eight draws.
        if (k % 8 == 0)
            generator.Reseed();  // as the derivation does: at most 8 draws per stream
        const double r = generator.Draw();
        // The range checks are ASSERTs because r becomes an index below: 0.37 counts in bin 3, but
        // 1.0 would give bin 10, past the end of counts.
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        counts[static_cast<int>(r * kBins)] += 1;
        sum += r;
    }
    // Chi-square with 9 degrees of freedom: 27.9 is its 0.1 % quantile. The
    // clock is frozen, so the draws and this figure are the same on every run.
    double chi2 = 0;
    // Each bin expects 10000 draws; one that is off by 100 adds 100 x 100 / 10000 = 1 to the sum.
    for (int c : counts)
        chi2 += (c - kDraws / kBins) * (c - kDraws / kBins) / double(kDraws / kBins);
    EXPECT_LT(chi2, 27.9);
    EXPECT_NEAR(sum / kDraws, 0.5, 0.005);
}

TEST(ToleranceGenerator, ASetSeedRepeatsItsSpreadsAndTheClockDoesNot)
{
    ToleranceGenerator generator(SystemClockTicks);
    // One spread is three reseeds of eight draws, 24 values, so comparing spreads also covers the
    // reseeds after the first.
    const auto spread = [&generator] {
        std::vector<double> draws;
        for (int reseed = 0; reseed < 3; ++reseed) {
            generator.Reseed();
            for (double r : Draws(generator, 8))
                draws.push_back(r);
        }
        return draws;
    };
    generator.SetSeed(42);
    const std::vector<double> first = spread();
    // Setting the same seed again must rewind the whole sequence of reseeds, since the first
    // spread has already moved the generator on.
    generator.SetSeed(42);
    EXPECT_EQ(spread(), first);
    generator.SetSeed(43);
    EXPECT_NE(spread(), first);
    // Without a seed the generator goes back to its clock, so neither the seeded spread nor the
    // previous one may return.
    generator.SetSeed(std::nullopt);
    EXPECT_NE(spread(), first);
    EXPECT_NE(spread(), spread());
}

TEST(ToleranceGenerator, TwoDerivationsOnAFrozenClockDisperseDifferently)
{
    FrozenLibraryClock frozen;
    modeltest::Circuit c(2, 16);
    c.Place(0, 3, modeltest::Sample2N2222A());
    c.Place(1, 3, modeltest::Sample2N2222A());
    // Both transistors get the same sample and the same texts, so only the generator can make
    // their parameters differ.
    for (int k = 0; k < 2; ++k)
        for (int entry = 1; entry <= 5; ++entry)
            platform::SetFieldText(c.A[k].ADonne[entry], 16, u"20");
    const std::optional<ParTr> a = CalParTr(c.A[0], nullptr);
    const std::optional<ParTr> b = CalParTr(c.A[1], nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->BetaF, b->BetaF);
    EXPECT_NE(a->IS0, b->IS0);
    EXPECT_NE(a->CEx, b->CEx);
}

TEST(ToleranceGenerator, TheLibrarysSeedRepeatsADerivation)
{
    FrozenLibraryClock frozen;
    modeltest::Circuit c(1, 8);
    c.Place(0, 3, modeltest::Sample2N2222A());
    for (int entry = 1; entry <= 5; ++entry)
        platform::SetFieldText(c.A[0].ADonne[entry], 16, u"30");
    LibraryToleranceGenerator().SetSeed(7);
    const std::optional<ParTr> a = CalParTr(c.A[0], nullptr);
    // The first derivation has used up draws, so the seed is set again to start the second from
    // the same state.
    LibraryToleranceGenerator().SetSeed(7);
    const std::optional<ParTr> b = CalParTr(c.A[0], nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->BetaF, b->BetaF);
    EXPECT_EQ(a->CjC0, b->CjC0);
}
