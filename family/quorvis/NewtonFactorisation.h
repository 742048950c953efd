// The Newton step's linear algebra: the Jacobian equilibrated and factorised
// (in place for small systems, by Eigen's LU for large ones) and the step
// solved through the factors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorvis::newton {

struct Workspace;

// The nonzero factors of FactoriseInPlace by column, for the solves: the
// Jacobian of a circuit is mostly zeros, and so are its factors.
struct SparseFactors {
    std::vector<int32_t> lowerStart, upperStart, row;
    std::vector<double> value, inverseDiagonal;  // a product is cheaper than a quotient

    void Take(const double* m, int32_t n)
    {
        const std::size_t stride = static_cast<std::size_t>(n);
        lowerStart.assign(stride + 1, 0);
        upperStart.assign(stride + 1, 0);
        inverseDiagonal.resize(stride);
        row.clear();
        value.clear();
        for (int32_t k = 0; k < n; ++k) {
            const double* column = m + static_cast<std::size_t>(k) * stride;
            lowerStart[static_cast<std::size_t>(k)] = static_cast<int32_t>(row.size());
            for (int32_t r = k + 1; r < n; ++r)
                if (column[r] != 0.0) {
                    row.push_back(r);
                    value.push_back(column[r]);
                }
            upperStart[static_cast<std::size_t>(k)] = static_cast<int32_t>(row.size());
            for (int32_t r = 0; r < k; ++r)
                if (column[r] != 0.0) {
                    row.push_back(r);
                    value.push_back(column[r]);
                }
            inverseDiagonal[static_cast<std::size_t>(k)] = 1.0 / column[k];
        }
        lowerStart[stride] = upperStart[stride] = static_cast<int32_t>(row.size());
    }

    // Solves L U x = P y in place; the zeros the plain loops would subtract
    // change nothing.
    void Solve(int32_t n, const int32_t* pivot, double* y) const
    {
        for (int32_t k = 0; k < n; ++k)
            std::swap(y[k], y[pivot[k]]);
        for (int32_t k = 0; k < n; ++k) {
            const double yk = y[k];
            if (yk != 0.0)
                for (int32_t e = lowerStart[static_cast<std::size_t>(k)]; e < upperStart[static_cast<std::size_t>(k)]; ++e)
                    y[row[static_cast<std::size_t>(e)]] -= value[static_cast<std::size_t>(e)] * yk;
        }
        for (int32_t k = n - 1; k >= 0; --k) {
            y[k] *= inverseDiagonal[static_cast<std::size_t>(k)];
            const double yk = y[k];
            if (yk != 0.0)
                for (int32_t e = upperStart[static_cast<std::size_t>(k)]; e < lowerStart[static_cast<std::size_t>(k) + 1]; ++e)
                    y[row[static_cast<std::size_t>(e)]] -= value[static_cast<std::size_t>(e)] * yk;
        }
    }
};


// Equilibrates and factorises the Jacobian; false when it is singular. The
// factors replace the Jacobian (small systems) or go to Eigen's LU (large ones).
bool Factorise(Workspace& ws);

// d = -J^-1 f through the stored factorisation; false when not finite.
bool SolveStep(Workspace& ws);

}  // namespace quorvis::newton
