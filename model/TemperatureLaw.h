// The terms of the device equations that depend only on the component's
// temperature and on constants of its lines, each computed once per
// temperature and kept in a TemperatureTable:
//
// - the saturation currents follow the square of the intrinsic concentration:
//   the transport saturation current is multiplied by
//   F = (Ni(TK) / Ni(300 K))^2 = (TK / 300)^3 e^(Eg q / k (1/300 - 1/TK)),
//   a leakage saturation current with emission coefficient nl by F^(1/nl). At
//   TK = 300 K, F is exactly 1, and so is F^(1/nl);
// - a capacitance line's intrinsic concentration Ni(TK) and built-in voltage
//   Vbi, computed by the same expressions as on every call before, and the
//   factor F of its stored charge: the minority carriers that charge holds are
//   ni^2 / doping, so it follows the temperature as the transport current does.
#pragma once

#include <cmath>
#include <cstdint>

#include "model/PhysicalConstants.h"
#include "model/TemperatureTable.h"

namespace qimtra {

// Intrinsic concentration at TK: constant TK^1.5 e^(-Eg q / (2 k TK)).
inline double IntrinsicConcentration(double constant, double TK_K, double Eg_eV)
{
    return constant * std::pow(TK_K, 1.5) *
           std::exp(-Eg_eV * static_cast<double>(ChargeQ32) / (2.0 * static_cast<double>(BoltzmannK) * TK_K));
}

// Built-in voltage, V, in single precision: Ut ln(dopingProduct / Ni^2).
inline float BuiltInVoltage_V(double Ut_V, double dopingProduct, double Ni)
{
    return static_cast<float>(Ut_V * std::log(dopingProduct / (Ni * Ni)));
}

// (TK / 300)^3 e^(Eg q / k (1/300 - 1/TK)) with the equations' single-precision
// k and q; Eg in eV, TK in K. Computed on every call.
double SaturationLaw(double TK_K, double Eg_eV);

// How many times the process computed each kind of term for the tables; a
// lookup that finds its terms computes nothing.
struct TemperatureLawCounts {
    uint64_t transport = 0;
    uint64_t leakage = 0;
    uint64_t capacitance = 0;
};
TemperatureLawCounts TemperatureLawComputations();

struct JunctionFactors {
    double F, leakage;  // F and F^(1/nl)
};

// A capacitance line's temperature terms: Ni(TK), the single-precision Vbi and
// the factor F of the stored charge.
struct CapacitanceTerms {
    double Ni;
    float Vbi;
    double F;
};

namespace detail {
extern TemperatureTable<2, 1> transportFactors;   // TK, Eg -> F
extern TemperatureTable<3, 2> junctionFactors;    // TK, Eg, nl -> F, F^(1/nl)
extern TemperatureTable<4, 3> capacitanceTerms;   // TK, Eg, constant, doping product -> Ni, Vbi, F
[[gnu::cold]] [[gnu::noinline]] double ComputeTransport(float TK_K, double Eg_eV);
[[gnu::cold]] [[gnu::noinline]] JunctionFactors ComputeJunction(float TK_K, double Eg_eV, double nLeak);
CapacitanceTerms ComputeCapacitance(float TK_K, float Ut_V, double Eg_eV, double constant, double dopingProduct);
}  // namespace detail

// F at TK and Eg.
[[gnu::always_inline]] inline double TransportFactor(float TK_K, double Eg_eV)
{
    const uint64_t key[2] = {KeyOf(TK_K), KeyOf(Eg_eV)};
    double F[1];
    if (detail::transportFactors.Find(key, F)) [[likely]]
        return F[0];
    return detail::ComputeTransport(TK_K, Eg_eV);
}

// F and F^(1/nLeak) at TK and Eg, for a junction line: one lookup for both.
[[gnu::always_inline]] inline JunctionFactors JunctionFactorsAt(float TK_K, double Eg_eV, double nLeak)
{
    const uint64_t key[3] = {KeyOf(TK_K), KeyOf(Eg_eV), KeyOf(nLeak)};
    double f[2];
    if (detail::junctionFactors.Find(key, f)) [[likely]]
        return {f[0], f[1]};
    return detail::ComputeJunction(TK_K, Eg_eV, nLeak);
}

// Ni = constant TK^1.5 e^(-Eg q / (2 k TK)), Vbi = Ut ln(dopingProduct / Ni^2)
// (single precision) and F of a capacitance line at TK; Ut is k TK / q of that TK.
// Vbi is meaningless when Ni is 0 (the line's guard) or the doping product is 0.
[[gnu::always_inline]] inline CapacitanceTerms CapacitanceTermsAt(float TK_K, float Ut_V, double Eg_eV,
                                                                  double constant, double dopingProduct)
{
    const uint64_t key[4] = {KeyOf(TK_K), KeyOf(Eg_eV), KeyOf(constant), KeyOf(dopingProduct)};
    double t[3];
    if (detail::capacitanceTerms.Find(key, t)) [[likely]]
        return {t[0], static_cast<float>(t[1]), t[2]};
    return detail::ComputeCapacitance(TK_K, Ut_V, Eg_eV, constant, dopingProduct);
}

}  // namespace qimtra
