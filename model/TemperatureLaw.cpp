#include "model/TemperatureLaw.h"

#include <cmath>

#include "model/DeviceEquations.h"

namespace qimtra {

namespace {

std::atomic<uint64_t> transportComputations{0};
std::atomic<uint64_t> leakageComputations{0};

// Fills the entry unless another writer is at work in it (the caller has the
// factor either way).
void Publish(detail::FactorEntry& entry, uint32_t TKBits, uint64_t EgBits, uint64_t nBits, double first,
             double second)
{
    uint32_t sequence = entry.sequence.load(std::memory_order_relaxed);
    if ((sequence & 1u) != 0 ||
        !entry.sequence.compare_exchange_strong(sequence, sequence + 1, std::memory_order_relaxed))
        return;
    std::atomic_thread_fence(std::memory_order_release);
    entry.TKBits.store(TKBits, std::memory_order_relaxed);
    entry.EgBits.store(EgBits, std::memory_order_relaxed);
    entry.nBits.store(nBits, std::memory_order_relaxed);
    entry.factorBits[0].store(std::bit_cast<uint64_t>(first), std::memory_order_relaxed);
    entry.factorBits[1].store(std::bit_cast<uint64_t>(second), std::memory_order_relaxed);
    entry.sequence.store(sequence + 2, std::memory_order_release);
}

}  // namespace

double SaturationLaw(double TK_K, double Eg_eV)
{
    constexpr double qOverK = static_cast<double>(ChargeQ32) / static_cast<double>(BoltzmannK);
    const double ratio = TK_K / 300.0;
    return ratio * ratio * ratio * std::exp(Eg_eV * qOverK * (1.0 / 300.0 - 1.0 / TK_K));
}

TemperatureLawCounts TemperatureLawComputations()
{
    return {transportComputations.load(std::memory_order_relaxed), leakageComputations.load(std::memory_order_relaxed)};
}

namespace detail {

FactorEntry transportFactors[kFactorEntries];
FactorEntry junctionFactors[kFactorEntries];

double ComputeTransport(FactorEntry& entry, uint32_t TKBits, double Eg_eV)
{
    const double F = SaturationLaw(std::bit_cast<float>(TKBits), Eg_eV);
    transportComputations.fetch_add(1, std::memory_order_relaxed);
    Publish(entry, TKBits, std::bit_cast<uint64_t>(Eg_eV), 0, F, F);
    return F;
}

JunctionFactors ComputeJunction(FactorEntry& entry, uint32_t TKBits, double Eg_eV, double nLeak)
{
    const double F = TransportFactor(std::bit_cast<float>(TKBits), Eg_eV);
    const double leakage = std::pow(F, 1.0 / nLeak);
    leakageComputations.fetch_add(1, std::memory_order_relaxed);
    Publish(entry, TKBits, std::bit_cast<uint64_t>(Eg_eV), std::bit_cast<uint64_t>(nLeak), F, leakage);
    return {F, leakage};
}

}  // namespace detail

}  // namespace qimtra
