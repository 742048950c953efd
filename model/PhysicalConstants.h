// The physical constants of the model, as the library writes them, for the
// derivation from the stored data, the device equations and the temperature
// law alike.
#pragma once

namespace qimtra {

// The derivation from the stored data, in double precision at 300 K.
inline constexpr double ChargeQ = 1.6e-19;                    // elementary charge, C
inline constexpr double TwoKT300_J = 8.28e-21;                // 2 k T at 300 K (2 x 1.38e-23 x 300), J
inline constexpr double Power15Of300 = 5196.152422706632;     // 300^1.5
inline constexpr double ReferenceTemperature_K = 300.0;       // where the stored data hold

// The device equations hold k and q in single precision (and so TK, Ut and
// Vbi); a single-precision value enters a formula as its exact double.
inline constexpr float BoltzmannK = 1.38e-23f;  // J/K
inline constexpr float ChargeQ32 = 1.6e-19f;    // C
inline constexpr double ZeroCelsius_K = 273.15;

// k / q in V/K, as a double: k TK / q and TK (k / q) round to the same float for
// every finite float TK (checked over all 2^32 bit patterns), so Ut needs no division.
inline constexpr double BoltzmannOverCharge_V_per_K =
    static_cast<double>(BoltzmannK) / static_cast<double>(ChargeQ32);

// q / k of the equations' single-precision constants, in K/V: the exponent of
// the temperature law per electron-volt of band gap.
inline constexpr double ChargeOverBoltzmann_K_per_V =
    static_cast<double>(ChargeQ32) / static_cast<double>(BoltzmannK);

}  // namespace qimtra
