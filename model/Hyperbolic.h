// sinh, cosh - 1 and tanh from exp and plain arithmetic only. The C libraries of
// the Linux and the Windows builds round their own hyperbolic functions
// differently in the last bit, and the gain formulas amplify that bit (cosh(x) - 1
// near x = 0); exp and the four operations give the same bits on both, so the
// model does too. Small arguments use their Taylor series (all terms positive,
// summed from the smallest), large ones exp and its reciprocal, where the
// subtraction no longer cancels. Accurate to about an ulp.
#pragma once

#include <cmath>

namespace qimtra {

namespace hyperbolic_detail {

// Beyond this, exp(a) overflows before sinh(a) and cosh(a) do.
inline constexpr double ExpLimit = 709.0;

// cosh(a) + sinh(a) * sign for large a, written so that exp(a) does not
// overflow where the result itself is finite.
inline double HalfExpSum(double a, double sign)
{
    if (a < ExpLimit) {
        const double e = std::exp(a);
        return 0.5 * (e + sign / e);
    }
    const double h = std::exp(0.5 * a);
    return (0.5 * h) * h;
}

}  // namespace hyperbolic_detail

// sinh(x) = x (1 + x^2/(2*3) (1 + x^2/(4*5) (1 + ...))) for |x| < 1.
inline double Sinh(double x)
{
    const double a = std::fabs(x);
    if (a >= 1.0) return std::copysign(hyperbolic_detail::HalfExpSum(a, -1.0), x);
    const double x2 = x * x;
    double sum = 1.0;
    for (int k = 9; k >= 1; --k) sum = 1.0 + x2 / ((2.0 * k) * (2.0 * k + 1.0)) * sum;
    return x * sum;
}

// cosh(x) - 1 = x^2/2 (1 + x^2/(3*4) (1 + x^2/(5*6) (1 + ...))) for |x| < 2,
// without the cancellation of cosh(x) - 1 near 0.
inline double CoshMinusOne(double x)
{
    const double a = std::fabs(x);
    if (a >= 2.0) return hyperbolic_detail::HalfExpSum(a, 1.0) - 1.0;
    const double x2 = x * x;
    double sum = 1.0;
    for (int k = 11; k >= 1; --k) sum = 1.0 + x2 / ((2.0 * k + 1.0) * (2.0 * k + 2.0)) * sum;
    return 0.5 * x2 * sum;
}

// tanh(x) = sinh(x) / (1 + (cosh(x) - 1)) below 1/2, 1 - 2 / (exp(2|x|) + 1) above, where
// that difference no longer cancels.
inline double Tanh(double x)
{
    const double a = std::fabs(x);
    if (a < 0.5) {
        // sinh / (1 + c) as sinh - sinh c / (1 + c): the rounding of 1 + c no
        // longer reaches the result's last bit.
        const double s = Sinh(x), c = CoshMinusOne(x);
        return s - s * (c / (1.0 + c));
    }
    if (a > 22.0) return std::copysign(1.0, x);  // 1 - tanh(22) < 2^-62
    return std::copysign(1.0 - 2.0 / (std::exp(2.0 * a) + 1.0), x);
}

}  // namespace qimtra
