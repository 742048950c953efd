// The Newton solver on branch unknowns, and single-branch evaluation.
//
// Unknowns: one per branch, in Vm. Each branch's calculation entry (operation
// 1) gives the branch voltage (iq) and current (Ai) at the present unknowns.
// Equations: the loop equations C^T v = 0 on the branch voltages, then the
// node equations A_red^T i = 0 on the branch currents (ground column dropped).
// README.md describes the method, the limiter and the convergence test.
//
// This file holds the iteration; NewtonWorkspace.* the per-circuit state,
// NewtonFactorisation.* the linear algebra, NewtonCounters.* the counters.
#include <algorithm>
#include <cmath>

#include "family/quorvis/NewtonWorkspace.h"
#include "family/quorvis/Quorvis.h"

namespace quorvis {

namespace {

using namespace newton;

// Operation 1 of one branch: its voltage and current at the present unknowns.
bool Evaluate(Workspace& ws, TBlockPar* block, int32_t k, double* v, double* i, Counts& counts)
{
    double iq = kNaN;
    int16_t ok = 0;
    ws.ai[k] = kNaN;  // a component that writes no current is caught below
    ws.ano[0] = u'\0';
    bool failed = true;
    ++counts.evaluations;
    try {
        failed = ws.entry[static_cast<size_t>(k)](
            1, block->Pa, block->PR, block->NumLg, block->PD, ws.lineOf[static_cast<size_t>(k)], &ws.ai, &ws.vi,
            &iq, &block->Vm, k, &block->Par, &block->Par2, block->Dxt, block->VTa, block->T, false,
            ws.ano.data(), kScratchText - 1, &ws.ty, &ok, block->Parms, block->iB);
    } catch (...) {
        failed = true;
    }
    if (failed || !std::isfinite(iq) || !std::isfinite(ws.ai[k]))
        return false;
    *v = iq;
    *i = ws.ai[k];
    return true;
}

// Adds branch k's voltage and current, times `scale`, into the equation vector.
template <class Vector>
void Scatter(const Workspace& ws, int32_t k, double v, double i, Vector&& out)
{
    for (int32_t e = ws.kvlStart[static_cast<size_t>(k)]; e < ws.kvlStart[static_cast<size_t>(k) + 1]; ++e)
        out[ws.kvlRow[static_cast<size_t>(e)]] += ws.kvlCoef[static_cast<size_t>(e)] * v;
    for (int32_t e = ws.kclStart[static_cast<size_t>(k)]; e < ws.kclStart[static_cast<size_t>(k) + 1]; ++e)
        out[ws.kclRow[static_cast<size_t>(e)]] += ws.kclCoef[static_cast<size_t>(e)] * i;
}

void RebuildDependencies(Workspace& ws)
{
    const int32_t b = ws.shape.b;
    ws.depList.clear();
    for (int32_t m = 0; m < b; ++m) {
        ws.depStart[static_cast<size_t>(m)] = static_cast<int32_t>(ws.depList.size());
        for (int32_t k = 0; k < b; ++k)
            if (ws.pattern[static_cast<size_t>(m) * static_cast<size_t>(b) + static_cast<size_t>(k)])
                ws.depList.push_back(k);
    }
    ws.depStart[static_cast<size_t>(b)] = static_cast<int32_t>(ws.depList.size());
    ws.patternKnown = true;
}

// Finite-difference Jacobian; a full pass perturbs every branch for every
// unknown and learns which branches react, the others only re-evaluate those.
bool BuildJacobian(Workspace& ws, TBlockPar* block, bool full, Counts& counts)
{
    const int32_t b = ws.shape.b;
    double* x = block->Vm;
    ws.jac.setZero();
    for (int32_t m = 0; m < b; ++m) {
        const double xm = x[m];
        const volatile double shifted = xm + kRelativeStep * std::max(std::fabs(xm), kStepFloor);
        const double h = shifted - xm;  // the step actually represented
        x[m] = shifted;
        auto column = ws.jac.col(m);
        const int32_t first = full ? 0 : ws.depStart[static_cast<size_t>(m)];
        const int32_t last = full ? b : ws.depStart[static_cast<size_t>(m) + 1];
        for (int32_t e = first; e < last; ++e) {
            const int32_t k = full ? e : ws.depList[static_cast<size_t>(e)];
            double vp = 0.0, ip = 0.0;
            if (!Evaluate(ws, block, k, &vp, &ip, counts)) {
                x[m] = xm;
                return false;
            }
            const double dv = vp - ws.v[k];
            const double di = ip - ws.i[k];
            if (full && (dv != 0.0 || di != 0.0))
                ws.pattern[static_cast<size_t>(m) * static_cast<size_t>(b) + static_cast<size_t>(k)] = 1;
            Scatter(ws, k, dv / h, di / h, column);
            if (k == m)
                ws.g[m] = di / h;
        }
        x[m] = xm;
    }
    ++counts.jacobians;
    if (full) {
        ++counts.fullPasses;
        RebuildDependencies(ws);
        ws.jacobiansSinceFull = 0;
    } else {
        ++ws.jacobiansSinceFull;
    }
    return true;
}


double ThermalVoltage(double ambientC)
{
    const double vt = 1.380649e-23 * (ambientC + 273.15) / 1.602176634e-19;
    return std::isfinite(vt) && vt > 1e-4 ? vt : 0.025852;
}

// The largest fraction of the step that keeps every hinted junction within the
// pn-junction limiter (and that stops at the breakdown knee); 1 when none limits.
double StepFraction(const Workspace& ws, const TBlockPar* block)
{
    const int32_t b = ws.shape.b;
    const double vt0 = ThermalVoltage(block->VTa);
    double alpha = 1.0;
    for (int32_t k = 0; k < b; ++k) {
        const double step = ws.d[k];
        if (step == 0.0)
            continue;
        const TI hints = ws.ty[k];
        if (!(hints[1] > 0.0) && !(hints[0] < 0.0))
            continue;  // no junction, no knee: most branches
        const double emission = hints[1] / kHintFactor;
        const double vOld = block->Vm[k];
        const double vNew = vOld + step;
        const double vt = emission * vt0;
        // Only a rise of more than 2 vt can be limited: the exp and log below
        // are needed for those alone.
        if (std::isfinite(emission) && emission > 0.0 && step > 2.0 * vt) {
            // Saturation current from the junction's own conductance g = Is/vt e^(v/vt).
            double is = ws.g[k] * vt * std::exp(-vOld / vt);
            if (!std::isfinite(is) || !(is > 0.0))
                is = kDefaultIs;
            is = std::clamp(is, 1e-30, 1e-3);
            const double vCrit = vt * std::log(vt / (std::sqrt(2.0) * is));
            if (vNew > vCrit) {
                const double limited =
                    vOld > 0.0 ? vOld + vt * std::log1p(step / vt) : vt * std::log(vNew / vt);
                if (limited > vOld && limited < vNew)
                    alpha = std::min(alpha, (limited - vOld) / step);
            }
        }
        const double knee = hints[0];  // -BV of a base-collector junction
        if (std::isfinite(knee) && knee < 0.0 && vOld > knee && vNew < knee)
            alpha = std::min(alpha, (knee - vOld) / step);
    }
    return alpha;
}

// The step's size in units of the convergence tolerance: converged at 1 or below.
// Every unknown must satisfy |d| <= P (|x + d| + 1e-6), P the block's precision.
double StepRatio(const Workspace& ws, const TBlockPar* block)
{
    const double precision =
        std::isfinite(block->VPci) && block->VPci > 0.0 ? block->VPci : kDefaultPrecision;
    double ratio = 0.0;
    for (int32_t k = 0; k < ws.shape.b; ++k) {
        const double next = block->Vm[k] + ws.d[k];
        ratio = std::max(ratio, std::fabs(ws.d[k]) / (precision * (std::fabs(next) + kAbsoluteScale)));
    }
    return std::isfinite(ratio) ? ratio : HUGE_VAL;
}

void ApplyStep(Workspace& ws, TBlockPar* block)
{
    for (int32_t k = 0; k < ws.shape.b; ++k)
        block->Vm[k] += ws.d[k];
}


// A new point. When the caller goes on from the last solution (Vm holds it
// bit for bit) and the one before is known, the start is extrapolated from the
// two, as a sweep with even steps moves, and limited like a step; the last
// factorisation may then be tried on it. Otherwise the point starts where the
// caller put it, with a fresh Jacobian.
void StartPoint(Workspace& ws, TBlockPar* block, Counts& counts)
{
    const int32_t b = ws.shape.b;
    double* x = block->Vm;
    ws.lastRatio = HUGE_VAL;
    ws.corrections = 0;
    ws.luFresh = false;
    ws.predicted = false;
    std::copy_n(x, b, ws.start.data());
    if (ws.solutions > 0 && !std::equal(x, x + b, ws.last1.data()))
        ws.solutions = 0;  // the caller starts elsewhere
    if (ws.solutions >= 2) {
        for (int32_t k = 0; k < b; ++k)
            ws.d[k] = ws.last1[static_cast<size_t>(k)] - ws.last2[static_cast<size_t>(k)];
        ws.d *= StepFraction(ws, block);
        bool finite = true;
        for (int32_t k = 0; k < b; ++k)
            finite = finite && std::isfinite(x[k] + ws.d[k]);
        if (finite) {
            ws.lastRatio = StepRatio(ws, block);
            ApplyStep(ws, block);
            ws.predicted = true;
            ++counts.predicted;
        }
    }
    if (!ws.predicted || !ws.luCarries)
        ws.luValid = false;
}

// Puts the caller's values back when the first iteration cannot go on from a
// prediction.
void UndoPrediction(Workspace& ws, TBlockPar* block)
{
    if (!ws.predicted || ws.corrections > 0)
        return;
    std::copy_n(ws.start.data(), ws.shape.b, block->Vm);
    ws.predicted = false;
    ws.luValid = false;
    ws.lastRatio = HUGE_VAL;
}

// The point has converged; `carries` when its last step shrank well against
// the one before with the same factorisation (or was a Newton step of its
// own): that factorisation is then tried first on the next point.
bool Converged(Workspace& ws, const TBlockPar* block, bool carries, Counts& counts)
{
    const size_t b = static_cast<size_t>(ws.shape.b);
    ws.luCarries = ws.luValid && carries;
    ws.last2.swap(ws.last1);
    std::copy_n(block->Vm, b, ws.last1.data());
    ws.solutions = std::min(ws.solutions + 1, 2);
    ++counts.converged;
    return false;
}

// The branch values at the present unknowns and the equations' residual.
bool Residual(Workspace& ws, TBlockPar* block, Counts& counts)
{
    const int32_t b = ws.shape.b;
    for (int32_t k = 0; k < b; ++k) {
        double v = 0.0, i = 0.0;
        if (!Evaluate(ws, block, k, &v, &i, counts))
            return false;
        ws.v[k] = v;
        ws.i[k] = i;
    }
    ws.f.setZero();
    for (int32_t k = 0; k < b; ++k)
        Scatter(ws, k, ws.v[k], ws.i[k], ws.f);
    return true;
}

// One iteration; true while not converged.
bool Iterate(Cache& cache, TBlockPar* block, uint64_t* structure, Counts& counts)
{
    // The circuit is checked in full when a point starts (within a point the
    // caller keeps its arrays as they are), unless the caller's structure stamp
    // says that it has not changed since the workspace was last checked.
    Workspace* found = Acquire(cache, block, false);
    if (found != nullptr && (block->Ni <= 1 || block->Ni <= found->lastNi) &&
        !StampHolds(*found, structure)) {
        found = Acquire(cache, block, true);
        if (found != nullptr)
            Stamp(*found, structure);
    }
    if (found == nullptr) {
        ++counts.failures;
        return true;
    }
    Workspace& ws = *found;
    const int32_t b = ws.shape.b;
    double* x = block->Vm;
    for (int32_t k = 0; k < b; ++k)
        if (!std::isfinite(x[k])) {
            ++counts.failures;
            return true;
        }

    if (block->Ni <= 1 || block->Ni <= ws.lastNi)
        StartPoint(ws, block, counts);
    ws.lastNi = block->Ni;

    if (!Residual(ws, block, counts)) {
        if (!ws.predicted || ws.corrections > 0) {
            ++counts.failures;
            return true;
        }
        UndoPrediction(ws, block);  // the prediction left the components' range
        if (!Residual(ws, block, counts)) {
            ++counts.failures;
            return true;
        }
    }

    // The last factorisation is tried first: it decides convergence for one
    // evaluation per branch, and while it contracts fast its step is taken as
    // it is (a chord step). One from an earlier point must first show that
    // contraction within this one before it may end the point.
    if (ws.luValid && SolveStep(ws) && StepFraction(ws, block) == 1.0) {
        const double ratio = StepRatio(ws, block);
        const bool contracts = ratio < kChordContraction * ws.lastRatio;
        if (ratio <= 1.0 && (ws.luFresh || (ws.corrections > 0 && contracts))) {
            ApplyStep(ws, block);
            return Converged(ws, block, ratio <= kCarryContraction * ws.lastRatio, counts);
        }
        if (contracts) {
            ApplyStep(ws, block);
            ws.lastRatio = ratio;
            ++ws.corrections;
            return true;
        }
    }

    ws.luValid = false;  // a small system's factors are built in place of the Jacobian
    const bool full = !ws.patternKnown || ws.jacobiansSinceFull + 1 >= kFullPassEvery ||
                      block->Ni >= kStrugglingIteration;
    if (!BuildJacobian(ws, block, full, counts)) {
        UndoPrediction(ws, block);
        ++counts.failures;
        return true;
    }
    if (!Factorise(ws) || !SolveStep(ws)) {
        UndoPrediction(ws, block);
        ++counts.singular;
        return true;
    }
    ws.luValid = true;
    ws.luFresh = true;

    const double alpha = StepFraction(ws, block);
    if (alpha < 1.0) {
        ++counts.limited;
        ws.d *= alpha;
    }
    for (int32_t k = 0; k < b; ++k)
        if (!std::isfinite(x[k] + ws.d[k])) {
            UndoPrediction(ws, block);
            ++counts.failures;
            return true;
        }
    const double ratio = StepRatio(ws, block);
    ApplyStep(ws, block);
    ws.lastRatio = ratio;
    ++ws.corrections;
    if (alpha == 1.0 && ratio <= 1.0)
        return Converged(ws, block, true, counts);
    return true;
}


}  // namespace

bool Newton(TBlockPar* block) noexcept { return NewtonKept(block, nullptr); }

bool NewtonKept(TBlockPar* block, uint64_t* structure) noexcept
{
    if (block == nullptr)
        return true;
    ThreadState& state = State();
    state.counters.Add(kIterations, 1);
    if (block->Ni <= 1)
        state.counters.Add(kPoints, 1);
    Counts counts;
    bool notConverged = true;
    try {
        notConverged = Iterate(state.cache, block, structure, counts);
    } catch (...) {
        ++counts.failures;
        notConverged = true;
    }
    if (counts.failures + counts.singular > 0)
        block->Err = true;
    Publish(state.counters, counts);
    return notConverged;
}

bool FuncCompo(TBlockPar* block, uint16_t op, int32_t line, TI* ai, double* iq, int32_t branch, bool def,
               char16_t* ano, int32_t n, int16_t* ok) noexcept
{
    ThreadState& state = State();
    state.counters.Add(kFuncCalls, 1);
    if (block == nullptr || ai == nullptr || iq == nullptr || ok == nullptr)
        return true;
    try {
        Workspace* ws = Acquire(state.cache, block, false);
        if (ws == nullptr || branch < 0 || branch >= ws->shape.b || line < 0 || line >= ws->shape.lines)
            return true;
        if ((*block->PR)[line].Indice != branch)
            return true;  // the line is not that branch
        const TCalCompo entry = block->TAdr[branch];
        if (entry == nullptr)
            return true;
        *iq = 0.0;
        *ok = 0;
        return entry(op, block->Pa, block->PR, block->NumLg, block->PD, line, ai, &ws->vi, iq, &block->Vm, branch,
                     &block->Par, &block->Par2, block->Dxt, block->VTa, block->T, def, ano, n, &ws->ty, ok,
                     block->Parms, block->iB);
    } catch (...) {
        return true;
    }
}

}  // namespace quorvis
