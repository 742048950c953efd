// A point beyond a turning point of the transistor's own curve, reached by
// following that curve in its current.
//
// An open or weakly driven base snaps back in avalanche: once the multiplied
// leakage turns the transistor on, the voltage the device holds falls as its
// current rises (a 2N3904 at 85 degC: from 93.5 V at 1.5 nA, about a gigaohm
// of negative slope, down to about 41 V), so the 1 ohm source's load line
// leaves the low branch at its turning point and meets the curve again only
// amperes away, out of Newton's reach from the last point. There the source
// is made to drive a current: its resistance is raised far above any negative
// slope of the curve, so that each current has one nearby solution, and the
// current is doubled from the last point's (in shorter steps where the
// device's voltage would move far, which would be a jump onto another branch)
// until the load line of the source voltage sought lies behind. The crossing
// is narrowed down between the last two currents, and the point is solved
// with the source's own resistance from the nearer of them; its solution is
// taken only when it lies between those two traced neighbours.
#include <algorithm>
#include <cmath>
#include <vector>

#include "testbench/Measurement.h"

namespace qimtra::measurement {

namespace {

// The raised resistance carries this many times the source voltage sought:
// far more than the whole span of the device's voltage, so that the current
// is set to within about 1 % whatever the device holds.
constexpr double kDriveFactor = 100.0;
// Where the last point carried no current to speak of, the walk starts here.
constexpr double kSmallestCurrent_A = 1e-15;
// Steps of the current: doublings from the smallest current to well beyond
// the bench's 1 kA, with room for smaller steps where Newton needs them; a
// step below this factor means that the curve cannot be followed.
constexpr int kMostSteps = 500;
constexpr double kSmallestFactor = 1.01;
// Narrowing of the crossing: until the currents agree to this share, or this often.
constexpr double kCrossingWidth = 1e-4;
constexpr int kMostNarrowings = 40;
// Along the curve, the device's voltage moves by at most this share of the
// source voltage sought per step of the current.
constexpr double kLongestVoltageStep = 0.01;
// How far a branch voltage of the solved point may lie outside the range of
// its two traced neighbours: the solver's own tolerance, many times over.
constexpr double kOutsideBracket_V = 1e-3;
constexpr double kOutsideBracketShare = 1e-4;

}  // namespace

bool Measurement::FollowTheCurrent(double& V, int32_t* iterations)
{
    RComposant* series = Line(SeriesLine);
    const int32_t b = topo_.b;
    if (series == nullptr || series->Indice < 0 || series->Indice >= b ||
        solvedTV_.size() != static_cast<size_t>(b))
        return false;
    const int32_t branch = series->Indice;  // its unknown: the voltage across the resistance
    const RComposant* source = Line(SourceLine);
    const int32_t sourceBranch = source != nullptr && source->Indice >= 0 && source->Indice < b ? source->Indice : -1;
    const double sourceResistance = series->RDonne[0];
    const double target = V;
    if (!(sourceResistance > 0.0) || !(target > solvedV_))
        return false;
    struct Restored {
        double& resistance;
        double value;
        ~Restored() { resistance = value; }
    } restored{series->RDonne[0], sourceResistance};

    // A solved state of the traced curve: its current, the voltage across the
    // transistor, and the residual of the source's own load line there.
    struct Traced {
        double current = 0.0;
        double device = 0.0;
        double residual = 0.0;
        std::vector<double> tv;
    };
    auto traced = [&](double sourceV) {
        Traced t;
        t.current = TV[branch] / series->RDonne[0];
        t.device = sourceV - TV[branch];
        t.residual = t.device + sourceResistance * t.current - target;
        t.tv.assign(TV, TV + b);
        return t;
    };
    const double drive = kDriveFactor * target;
    enum class Step { Solved, Lost, Ended };
    // Solves the circuit with the current set to `current`, from `from`.
    auto solveAt = [&](double current, const Traced& from, Traced& out) {
        // From the state before, with the source's branches already carrying
        // the new current: a start of the caller's own, which the solver
        // takes as it is (it would extrapolate a bit-for-bit solution).
        std::copy(from.tv.begin(), from.tv.end(), TV);
        series->RDonne[0] = drive / current;
        TV[branch] = drive;
        if (sourceBranch >= 0 && from.current != 0.0)
            TV[sourceBranch] *= current / from.current;
        V = from.device + drive;
        int32_t stepIterations = 0;
        notConverged_ = false;
        const bool solved = SolvePoint(&stepIterations);
        *iterations += stepIterations;
        if (!solved)
            return notConverged_ ? Step::Lost : Step::Ended;
        out = traced(V);
        return std::isfinite(out.current) && std::isfinite(out.device) ? Step::Solved : Step::Lost;
    };
    auto ended = [&] {  // a stop request or a missing entry: no "! Error Point" of the tries before
        V = target;
        s1.clear();
        return false;
    };
    auto lost = [&] {
        V = target;
        s1 = u"! Error Point";
        notConverged_ = true;
        return false;
    };

    Traced low;
    std::copy(solvedTV_.begin(), solvedTV_.end(), TV);
    low = traced(solvedV_);
    Traced high;
    bool crossed = false;
    double factor = 2.0;  // smaller where a doubling is too far for Newton
    double current = std::max(low.current, kSmallestCurrent_A);
    for (int k = 0; k < kMostSteps && !crossed; ++k) {
        Traced next;
        const Step step = solveAt(current * factor, low, next);
        if (step == Step::Ended)
            return ended();
        // A step that moves the device's voltage far is one onto another
        // branch (or too long a step along a steep one): shorter, then.
        if (step == Step::Lost || !(next.current > low.current) ||
            !(std::fabs(next.device - low.device) <= kLongestVoltageStep * target)) {
            if (factor < kSmallestFactor)
                return lost();
            factor = std::sqrt(factor);
            continue;
        }
        current = next.current;
        factor = std::min(2.0, factor * factor);
        if (next.residual >= 0.0) {
            high = std::move(next);
            crossed = true;
        } else {
            low = std::move(next);
        }
    }
    if (!crossed)
        return lost();

    // The crossing between the two: by the secant of the residual, kept off
    // the ends, so that the bracket shrinks at every step.
    for (int k = 0; k < kMostNarrowings && high.current - low.current > kCrossingWidth * high.current; ++k) {
        const double share = std::clamp(-low.residual / (high.residual - low.residual), 0.1, 0.9);
        Traced next;
        const Step step = solveAt(low.current + share * (high.current - low.current), low, next);
        if (step == Step::Ended)
            return ended();
        if (step == Step::Lost || !(next.current > low.current && next.current < high.current))
            break;  // solved from the bracket as it stands
        (next.residual >= 0.0 ? high : low) = std::move(next);
    }

    // The point itself, with the source's own resistance.
    const Traced& nearer = -low.residual < high.residual ? low : high;
    std::copy(nearer.tv.begin(), nearer.tv.end(), TV);
    TV[branch] = sourceResistance * nearer.current;
    series->RDonne[0] = sourceResistance;
    V = target;
    int32_t pointIterations = 0;
    notConverged_ = false;
    const bool solved = SolvePoint(&pointIterations);
    *iterations += pointIterations;
    if (!solved)
        return notConverged_ ? false : ended();
    // On the traced path between its two neighbours, or it is another solution.
    const double solvedCurrent = TV[branch] / sourceResistance;
    bool between = solvedCurrent >= low.current * (1.0 - kOutsideBracketShare) &&
                   solvedCurrent <= high.current * (1.0 + kOutsideBracketShare);
    for (int32_t k = 0; k < b && between; ++k) {
        if (k == branch)
            continue;  // it carried the raised resistance's voltage on the path
        const double lo = std::min(low.tv[k], high.tv[k]);
        const double hi = std::max(low.tv[k], high.tv[k]);
        const double margin = kOutsideBracket_V + kOutsideBracketShare * std::max(std::fabs(lo), std::fabs(hi));
        between = TV[k] >= lo - margin && TV[k] <= hi + margin;
    }
    if (!between)
        return lost();
    s1.clear();
    return true;
}

}  // namespace qimtra::measurement
