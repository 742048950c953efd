/*
 * Computes the temperature terms when a lookup misses and offers them to the process-wide tables
 * that the header's inline lookups read. Junction and capacitance misses fetch F through
 * TransportFactor, so one miss can fill two tables. The values are returned directly, so the
 * caller has them even when Offer leaves the entry to another writer.
 */
#include "model/TemperatureLaw.h"

#include <atomic>
#include <cmath>

#include "model/PhysicalConstants.h"

namespace qimtra {

namespace {
// Relaxed counting is enough, as no other data is published through these. Two threads missing the
// same key at once both count.
std::atomic<uint64_t> transportComputations{0};
std::atomic<uint64_t> leakageComputations{0};
std::atomic<uint64_t> capacitanceComputations{0};
}  // namespace

double SaturationLaw(double TK_K, double Eg_eV)
{
    // At TK = 330 K the ratio is 1.1 and its cube 1.331, before the exponential.
    const double ratio = TK_K / ReferenceTemperature_K;
    return ratio * ratio * ratio *
           std::exp(Eg_eV * ChargeOverBoltzmann_K_per_V * (1.0 / ReferenceTemperature_K - 1.0 / TK_K));
}

TemperatureLawCounts TemperatureLawComputations()
{
    return {transportComputations.load(std::memory_order_relaxed), leakageComputations.load(std::memory_order_relaxed),
            capacitanceComputations.load(std::memory_order_relaxed)};
}

namespace detail {

TemperatureTable<2, 1> transportFactors;
TemperatureTable<3, 2> junctionFactors;
TemperatureTable<4, 3> capacitanceTerms;

double ComputeTransport(float TK_K, double Eg_eV)
{
    const double F[1] = {SaturationLaw(TK_K, Eg_eV)};
    transportComputations.fetch_add(1, std::memory_order_relaxed);
    transportFactors.Offer({KeyOf(TK_K), KeyOf(Eg_eV)}, F);
    return F[0];
}

JunctionFactors ComputeJunction(float TK_K, double Eg_eV, double nLeak)
{
    const double F = TransportFactor(TK_K, Eg_eV);
    // An nLeak of 2 gives the square root of F.
    const double f[2] = {F, std::pow(F, 1.0 / nLeak)};
    leakageComputations.fetch_add(1, std::memory_order_relaxed);
    junctionFactors.Offer({KeyOf(TK_K), KeyOf(Eg_eV), KeyOf(nLeak)}, f);
    return {f[0], f[1]};
}

CapacitanceTerms ComputeCapacitance(float TK_K, float Ut_V, double Eg_eV, double constant, double dopingProduct)
{
    const double Ni = IntrinsicConcentration(constant, TK_K, Eg_eV);
    const float Vbi = BuiltInVoltage_V(Ut_V, dopingProduct, Ni);
    const double F = TransportFactor(TK_K, Eg_eV);
    // Vbi widens to double exactly, so a later hit narrows it back to the same float.
    const double t[3] = {Ni, Vbi, F};
    capacitanceComputations.fetch_add(1, std::memory_order_relaxed);
    // Ut is k TK / q of the key's TK: a pure function of the key.
    capacitanceTerms.Offer({KeyOf(TK_K), KeyOf(Eg_eV), KeyOf(constant), KeyOf(dopingProduct)}, t);
    return {Ni, Vbi, F};
}

}  // namespace detail

}  // namespace qimtra
