// The smallest largest residual of a model with at most two free reciprocals
// u and w, by Lawson's iteration: weighted least squares whose weights grow
// with each row's residual. Each row's residual is linear, a u + b w - c, or
// near enough to it that the linear form leads the iteration while the exact
// residual judges each step. With two unknowns each least-squares step is a
// 2 x 2 system solved in closed form (this layer is also built where no
// linear-algebra library is at hand).
#pragma once

#include <functional>
#include <vector>

namespace qimspice {

struct MinimaxRow {
    double a, b, c;
};

struct MinimaxSolution {
    double u = 0, w = 0;
    double worst;  // the largest exact residual, in magnitude
    int at = -1;   // its row
};

// `exact(i, u, w)` is row i's exact residual; u (w) stays 0 unless freeU (freeW).
MinimaxSolution Minimax(const std::vector<MinimaxRow>& rows, bool freeU, bool freeW,
                        const std::function<double(size_t, double, double)>& exact);

}  // namespace qimspice
