#include <algorithm>
#include <cmath>
#include <limits>

#include "testbench/Measurement.h"

namespace qimtra::measurement {

double Parameter(PTPa* Parms, int32_t k)
{
    if (Parms == nullptr || !SharedArray<double>::InRange(*Parms, k))
        return std::numeric_limits<double>::quiet_NaN();
    return (*Parms)[k];
}

bool Measurement::SolvePoint(int32_t* iterations, double damping)
{
    const double limit = std::ceil(Parameter(Parms_, 3));
    const int64_t imax = std::isfinite(limit) ? std::clamp<int64_t>(static_cast<int64_t>(std::max(limit, 0.0)), 0,
                                                                     IterationsMax)
                                              : 0;
    // No iteration at all is no convergence.
    BlkPar.Err = true;
    *iterations = 0;
    if (damping != 1.0)
        dampedFrom_.assign(TV, TV + topo_.b);
    for (int64_t i = 1; i <= imax; ++i) {
        BlkPar.Err = false;
        FillBlock(static_cast<int32_t>(i));
        if (Acquire()) {
            // Looked up at the first call of the measurement and kept: a loaded
            // library's entries do not change, and a missing one ends it here.
            if (newton_ == nullptr) {
                newton_ = MathEntry<NewtonFn>("Newton");
                newtonKept_ = MathEntry<NewtonKeptFn>("NewtonKept");
            }
            NewtonFn* newton = newton_;
            if (newton == nullptr) {
                Release();
                sink_.SendNumberedError(Erreur::MeasureNewton);
                return false;
            }
            // The topology stays as Prepare built it for the whole measurement:
            // a library that takes the structure's stamp checks it once.
            if (newtonKept_ != nullptr ? newtonKept_(&BlkPar, &structure_) : newton(&BlkPar))
                BlkPar.Err = true;
            Release();
            ++*iterations;
            ++summary_.newtonCalls;
            if (!BlkPar.Err)
                break;
            if (damping != 1.0)
                for (int32_t k = 0; k < topo_.b; ++k) {
                    TV[k] = dampedFrom_[k] + damping * (TV[k] - dampedFrom_[k]);
                    dampedFrom_[k] = TV[k];
                }
        } else {
            // Without the mutex nothing was computed: the iteration did not converge.
            BlkPar.Err = true;
        }
        if (sink_.TerminationRequested())
            return false;
    }
    if (BlkPar.Err) {
        s1 = u"! Error Point";
        notConverged_ = true;
        return false;
    }
    return true;
}

// Near a breakdown knee the current rises so steeply with the voltage that
// Newton, started from the last point, can stop at the knee or swing between
// two states and never settle. Tried again, each within the iteration limit:
// from the last solution scaled to the new source voltage; on from where the
// failed try ended with damped iterations (half of each step); then from the
// last solution with the source moved in 2, 4, ... 64 equal damped steps, each
// started from the one before; last along the device's curve in its current,
// for a point that lies beyond a turning point of that curve.
bool Measurement::SolveAgain(double& V, int32_t* iterations)
{
    constexpr double kDamping = 0.5;
    constexpr int kMostSteps = 64;
    const double target = V;
    // A try that ends the measurement for another reason (a stop request, a
    // missing entry) leaves no "! Error Point" of the tries before it.
    auto ended = [&] {
        V = target;
        s1.clear();
        return false;
    };
    // First the last solution scaled to the new source voltage: past a knee it
    // starts on the far side, which Newton cannot reach from the near one.
    if (solvedV_ != 0.0) {
        for (int32_t k = 0; k < topo_.b; ++k)
            TV[k] = solvedTV_[k] * (target / solvedV_);
        int32_t scaledIterations = 0;
        notConverged_ = false;
        const bool solved = SolvePoint(&scaledIterations);
        *iterations += scaledIterations;
        if (solved) {
            s1.clear();
            return true;
        }
        if (!notConverged_)
            return ended();
    }
    // Then on from where the failed try ended, damped harder each time: a swing
    // between two states settles between them.
    {
        int32_t dampedIterations = 0;
        notConverged_ = false;
        const bool solved = SolvePoint(&dampedIterations, kDamping);
        *iterations += dampedIterations;
        if (solved) {
            s1.clear();
            return true;
        }
        if (!notConverged_)
            return ended();
    }
    // (The first point of a curve has no point before it to step from.)
    for (int steps = 2; steps <= kMostSteps && target != solvedV_; steps *= 2) {
        std::copy(solvedTV_.begin(), solvedTV_.end(), TV);
        bool solved = true;
        for (int k = 1; k <= steps && solved; ++k) {
            V = k == steps ? target : solvedV_ + (target - solvedV_) * k / steps;
            int32_t stepIterations = 0;
            notConverged_ = false;
            solved = SolvePoint(&stepIterations, kDamping);
            *iterations += stepIterations;
            if (!solved && !notConverged_)
                return ended();
        }
        if (solved) {
            s1.clear();
            return true;
        }
    }
    V = target;
    // Last, past a turning point of the curve: along it, in its current.
    return target != solvedV_ && FollowTheCurrent(V, iterations);
}

void Measurement::KeepSolution(double V)
{
    solvedV_ = V;
    solvedTV_.assign(TV, TV + topo_.b);
}

}  // namespace qimtra::measurement
