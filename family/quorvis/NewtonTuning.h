// The Newton solver's constants: tolerances, steps, the limiter's factors and
// the sizes of its caches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace quorvis::newton {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDefaultPrecision = 1e-6;
// Absolute part of the convergence test, in units of the unknown (V or A).
constexpr double kAbsoluteScale = 1e-6;
// Finite-difference step: relative to the unknown, with a floor.
constexpr double kRelativeStep = 1.5e-8;  // about sqrt(machine epsilon)
constexpr double kStepFloor = 1e-3;
// After equilibration a pivot this small against the largest means singular.
constexpr double kPivotRatio = 1e-14;
// The hint factor the components use: TY[k][1] = 0.8 x emission coefficient.
constexpr double kHintFactor = 0.8;
// Saturation-current guess when a junction's own conductance tells nothing.
constexpr double kDefaultIs = 1e-14;
// A full finite-difference pass refreshes the sparsity pattern this often, and
// at every iteration once a point has needed this many.
constexpr uint64_t kFullPassEvery = 64;
constexpr int32_t kStrugglingIteration = 8;
// A chord step (old factorisation) is taken when it is below this fraction of
// the step before it; otherwise the Jacobian is rebuilt.
constexpr double kChordContraction = 0.05;
// A point that ended on a step this much smaller than the one before passes
// its factorisation on to the next point (which is then tried first); a
// factorisation that contracted more slowly would likely fail the test above.
constexpr double kCarryContraction = 0.02;
// Dense LU: beyond this many branches the block is refused.
constexpr int32_t kMaxBranches = 2000;
// Up to this many branches the LU runs in place on the Jacobian (see
// FactoriseInPlace); beyond, Eigen's blocked LU is the faster one.
constexpr int32_t kSmallSystem = 64;
constexpr size_t kCacheSize = 4;
constexpr int32_t kScratchText = 256;

}  // namespace quorvis::newton
