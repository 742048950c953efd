#include "family/quorvis/NewtonFactorisation.h"

#include <algorithm>
#include <cmath>

#include "family/quorvis/NewtonWorkspace.h"

namespace quorvis::newton {

namespace {

// LU with partial pivoting in place on a column-major n x n matrix: L below
// the diagonal (unit diagonal implied), U on and above it, and pivot[k] the
// row swapped with row k at step k. The same steps as Eigen's unblocked LU,
// without the cost of its general-size expressions on a dozen unknowns.
void FactoriseInPlace(double* __restrict m, int32_t n, int32_t* __restrict pivot)
{
    const size_t stride = static_cast<size_t>(n);
    for (int32_t k = 0; k < n; ++k) {
        double* __restrict column = m + static_cast<size_t>(k) * stride;
        int32_t p = k;
        double biggest = std::fabs(column[k]);
        for (int32_t r = k + 1; r < n; ++r)
            if (std::fabs(column[r]) > biggest) {
                biggest = std::fabs(column[r]);
                p = r;
            }
        pivot[k] = p;
        if (p != k)
            for (int32_t c = 0; c < n; ++c)
                std::swap(m[static_cast<size_t>(c) * stride + static_cast<size_t>(k)],
                          m[static_cast<size_t>(c) * stride + static_cast<size_t>(p)]);
        const double diagonal = column[k];
        if (diagonal == 0.0)
            continue;  // a zero pivot: the caller's pivot test refuses the system
        for (int32_t r = k + 1; r < n; ++r)
            column[r] /= diagonal;
        for (int32_t c = k + 1; c < n; ++c) {
            double* __restrict target = m + static_cast<size_t>(c) * stride;
            const double u = target[k];
            if (u != 0.0)
                for (int32_t r = k + 1; r < n; ++r)
                    target[r] -= column[r] * u;
        }
    }
}

}  // namespace

bool Factorise(Workspace& ws)
{
    const int32_t b = ws.shape.b;
    Eigen::MatrixXd& j = ws.jac;
    double* rowScale = ws.rowScale.data();
    std::fill_n(rowScale, b, 0.0);
    for (int32_t c = 0; c < b; ++c) {
        const double* column = j.col(c).data();
        for (int32_t r = 0; r < b; ++r)
            rowScale[r] = std::max(rowScale[r], std::fabs(column[r]));
    }
    for (int32_t r = 0; r < b; ++r) {
        const double largest = rowScale[r];
        if (!(largest > 0.0) || !std::isfinite(largest))
            return false;  // an equation no unknown acts on
        rowScale[r] = 1.0 / largest;
    }
    for (int32_t c = 0; c < b; ++c) {
        double* column = j.col(c).data();
        double largest = 0.0;
        for (int32_t r = 0; r < b; ++r) {
            column[r] *= rowScale[r];
            largest = std::max(largest, std::fabs(column[r]));
        }
        if (!(largest > 0.0) || !std::isfinite(largest))
            return false;  // an unknown that acts on no equation
        const double scale = 1.0 / largest;
        ws.colScale[c] = scale;
        for (int32_t r = 0; r < b; ++r)
            column[r] *= scale;
    }
    const double* factors = nullptr;
    if (b <= kSmallSystem) {
        FactoriseInPlace(j.data(), b, ws.pivot.data());
        ws.sparse.Take(j.data(), b);
        factors = j.data();
    } else {
        ws.lu.compute(j);
        factors = ws.lu.matrixLU().data();
    }
    double largest = 0.0;
    double smallest = HUGE_VAL;
    for (int32_t k = 0; k < b; ++k) {
        const double pivot = std::fabs(factors[static_cast<size_t>(k) * static_cast<size_t>(b) + static_cast<size_t>(k)]);
        largest = std::max(largest, pivot);
        smallest = std::min(smallest, pivot);
    }
    return std::isfinite(largest) && smallest > kPivotRatio * largest;
}

bool SolveStep(Workspace& ws)
{
    const int32_t b = ws.shape.b;
    for (int32_t k = 0; k < b; ++k)
        ws.rhs[k] = -ws.rowScale[k] * ws.f[k];
    if (b <= kSmallSystem) {
        ws.d = ws.rhs;
        ws.sparse.Solve(b, ws.pivot.data(), ws.d.data());
    } else {
        ws.d = ws.lu.solve(ws.rhs);
    }
    bool finite = true;
    for (int32_t k = 0; k < b; ++k) {
        ws.d[k] *= ws.colScale[k];
        finite = finite && std::isfinite(ws.d[k]);
    }
    return finite;
}

}  // namespace quorvis::newton
