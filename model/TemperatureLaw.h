// The saturation currents at the component's temperature. They follow the
// square of the intrinsic concentration: the transport saturation current is
// multiplied by F = (Ni(TK) / Ni(300 K))^2 = (TK / 300)^3 e^(Eg q / k (1/300 - 1/TK)),
// a leakage saturation current with emission coefficient nl by F^(1/nl). At
// TK = 300 K, F is exactly 1, and so is F^(1/nl).
//
// F depends only on TK and the band gap, F^(1/nl) also on nl: each is computed
// once and kept in a small process-wide table, so that the solver's
// evaluations at an unchanged temperature pay a few loads, not an exp or a pow.
// The table takes no lock and no thread-local storage (whose every access in a
// shared library is a call): each entry is a sequence lock, read by comparing
// its counter before and after; a reader that meets a write in progress, or a
// writer that meets another, simply computes the factor itself.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

namespace qimtra {

// (TK / 300)^3 e^(Eg q / k (1/300 - 1/TK)) with the equations' single-precision
// k and q; Eg in eV, TK in K. Computed on every call.
double SaturationLaw(double TK_K, double Eg_eV);

// How many times the process computed F and F^(1/nl) for the table; a lookup
// that finds the factor computes nothing.
struct TemperatureLawCounts {
    uint64_t transport = 0;
    uint64_t leakage = 0;
};
TemperatureLawCounts TemperatureLawComputations();

namespace detail {

// One entry: up to three keys (the bits of TK, Eg, nl) and two factors' bits:
// F and F^(1/nl) in the junctions' table, F alone in the core's.
// `sequence` is odd while a writer fills the entry. An empty entry holds the
// bits of a NaN as TK, which no usable temperature has.
struct FactorEntry {
    std::atomic<uint32_t> sequence{0};
    std::atomic<uint32_t> TKBits{0xFFFFFFFFu};
    std::atomic<uint64_t> EgBits{0};
    std::atomic<uint64_t> nBits{0};
    std::atomic<uint64_t> factorBits[2] = {0, 0};
};
inline constexpr unsigned kFactorEntries = 16;
extern FactorEntry transportFactors[kFactorEntries];
extern FactorEntry junctionFactors[kFactorEntries];

// The entry for a key: chosen by TK and nl (the band gaps of one circuit
// take few values), by a multiplicative hash of their bits.
[[gnu::always_inline]] inline unsigned EntryIndex(uint32_t TKBits, uint64_t nBits)
{
    const uint32_t mixed = (TKBits ^ static_cast<uint32_t>(nBits >> 32)) * 0x9E3779B1u;
    return mixed >> (32 - 4);
}
static_assert(kFactorEntries == 16, "EntryIndex gives four bits");

// The factors of `entry` when it holds exactly these keys and no writer is at
// work in it; false otherwise.
template <int Count>
[[gnu::always_inline]] inline bool Lookup(const FactorEntry& entry, uint32_t TKBits, uint64_t EgBits, uint64_t nBits,
                                          double (&factors)[Count])
{
    const uint32_t before = entry.sequence.load(std::memory_order_acquire);
    // One test of all three keys, without a branch between them.
    const bool keys = ((entry.TKBits.load(std::memory_order_relaxed) ^ TKBits) |
                       (entry.EgBits.load(std::memory_order_relaxed) ^ EgBits) |
                       (entry.nBits.load(std::memory_order_relaxed) ^ nBits)) == 0;
    uint64_t bits[Count];
    for (int k = 0; k < Count; ++k)
        bits[k] = entry.factorBits[k].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (!keys || (before & 1u) != 0 || entry.sequence.load(std::memory_order_relaxed) != before) [[unlikely]]
        return false;
    for (int k = 0; k < Count; ++k)
        factors[k] = std::bit_cast<double>(bits[k]);
    return true;
}

[[gnu::cold]] [[gnu::noinline]] double ComputeTransport(FactorEntry& entry, uint32_t TKBits, double Eg_eV);
struct JunctionFactors {
    double F, leakage;  // F and F^(1/nl)
};
[[gnu::cold]] [[gnu::noinline]] JunctionFactors ComputeJunction(FactorEntry& entry, uint32_t TKBits, double Eg_eV,
                                                                double nLeak);

}  // namespace detail

// F at TK and Eg: from the table, computed only when it does not hold them.
[[gnu::always_inline]] inline double TransportFactor(float TK_K, double Eg_eV)
{
    const uint32_t tk = std::bit_cast<uint32_t>(TK_K);
    const uint64_t eg = std::bit_cast<uint64_t>(Eg_eV);
    detail::FactorEntry& entry = detail::transportFactors[detail::EntryIndex(tk, 0)];
    double F[1];
    if (detail::Lookup(entry, tk, eg, 0, F)) [[likely]]
        return F[0];
    return detail::ComputeTransport(entry, tk, Eg_eV);
}

// F and F^(1/nLeak) at TK and Eg, for a junction line: one lookup for both.
using detail::JunctionFactors;
[[gnu::always_inline]] inline JunctionFactors JunctionFactorsAt(float TK_K, double Eg_eV, double nLeak)
{
    const uint32_t tk = std::bit_cast<uint32_t>(TK_K);
    const uint64_t eg = std::bit_cast<uint64_t>(Eg_eV);
    const uint64_t n = std::bit_cast<uint64_t>(nLeak);
    detail::FactorEntry& entry = detail::junctionFactors[detail::EntryIndex(tk, n)];
    double factors[2];
    if (detail::Lookup(entry, tk, eg, n, factors)) [[likely]]
        return {factors[0], factors[1]};
    return detail::ComputeJunction(entry, tk, Eg_eV, nLeak);
}

}  // namespace qimtra
