/*
 * Alternates a weighted least-squares step on the linear rows with a reweighting by their
 * residuals. Each step's u and w are judged by the exact residuals, and the best pair seen is
 * returned rather than the last. The search ends after a fixed number of steps, or earlier when a
 * step cannot be solved or no weight is left.
 */
#include "spice/MinimaxFit.h"

#include <cmath>
#include <limits>

namespace qimspice {

namespace {

constexpr int kLawsonIterations = 400;

}  // namespace

MinimaxSolution Minimax(const std::vector<MinimaxRow>& rows, bool freeU, bool freeW,
                        const std::function<double(size_t, double, double)>& exact)
{
    const size_t n = rows.size();
    std::vector<double> weight(n, 1.0 / static_cast<double>(n));
    MinimaxSolution best{0, 0, std::numeric_limits<double>::infinity(), -1};
    const auto consider = [&](double u, double w) {
        MinimaxSolution s{u, w, 0.0, -1};
        for (size_t i = 0; i < n; ++i) {
            const double r = std::fabs(exact(i, u, w));
            if (r > s.worst) {
                s.worst = r;
                s.at = static_cast<int>(i);
            }
        }
        if (s.worst < best.worst)
            best = s;
    };
    // With both unknowns at 0 as the first candidate, the result is never worse than leaving both
    // terms out.
    consider(0.0, 0.0);
    if (!freeU && !freeW)
        return best;
    // A fixed unknown reads as a column of zeros, so it adds nothing to the sums or the linear
    // residuals.
    const auto a = [&](size_t i) { return freeU ? rows[i].a : 0.0; };
    const auto b = [&](size_t i) { return freeW ? rows[i].b : 0.0; };
    for (int k = 0; k < kLawsonIterations; ++k) {
        double saa = 0, sab = 0, sbb = 0, sac = 0, sbc = 0;
        for (size_t i = 0; i < n; ++i) {
            saa += weight[i] * a(i) * a(i);
            sab += weight[i] * a(i) * b(i);
            sbb += weight[i] * b(i) * b(i);
            sac += weight[i] * a(i) * rows[i].c;
            sbc += weight[i] * b(i) * rows[i].c;
        }
        double u = 0.0, w = 0.0;
        if (freeU && freeW) {
            const double det = saa * sbb - sab * sab;
            // Proportional columns make the determinant 0 and leave u and w undetermined; the best
            // pair so far stands.
            if (!(std::fabs(det) > 0.0))
                break;
            u = (sac * sbb - sbc * sab) / det;
            w = (saa * sbc - sab * sac) / det;
        } else if (freeU) {
            u = sac / saa;
        } else {
            w = sbc / sbb;
        }
        if (!std::isfinite(u) || !std::isfinite(w))
            break;
        consider(u, w);
        double total = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const double r = std::fabs(a(i) * u + b(i) * w - rows[i].c);
            // Weights 0.5 and 0.5 with residuals 0.1 and 0.3 become 0.05 and 0.15, then 0.25 and
            // 0.75 after normalising. A weight that reaches 0 stays 0.
            weight[i] *= r;
            total += weight[i];
        }
        if (!(total > 0.0))
            break;
        for (double& x : weight)
            x /= total;
    }
    return best;
}

}  // namespace qimspice
