// The model's own sinh, cosh - 1 and tanh against long double references, over
// arguments from 1e-12 to 700 of both signs.
#include "model/Hyperbolic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

namespace {

// Distance in units in the last place between two finite doubles.
int64_t UlpDistance(double a, double b)
{
    auto ordered = [](double d) {
        int64_t i;
        std::memcpy(&i, &d, sizeof i);
        return i < 0 ? INT64_MIN - i : i;
    };
    const int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

struct Case {
    const char* name;
    std::function<double(double)> computed;
    std::function<long double(long double)> reference;
    double upTo;
};

TEST(Hyperbolic, WithinTwoUlpOfTheLongDoubleReference)
{
    const Case cases[] = {
        {"sinh", qimtra::Sinh, [](long double x) { return sinhl(x); }, 700},
        // 2 sinh^2(x/2): no cancellation, unlike coshl(x) - 1 near 0.
        {"cosh - 1", qimtra::CoshMinusOne,
         [](long double x) { const long double h = sinhl(x / 2); return 2 * h * h; }, 700},
        {"tanh", qimtra::Tanh, [](long double x) { return tanhl(x); }, 30},
    };
    for (const Case& c : cases) {
        int64_t worst = 0;
        double worstAt = 0;
        for (double exponent = -12; std::pow(10.0, exponent) <= c.upTo; exponent += 1e-4) {
            for (const double sign : {1.0, -1.0}) {
                const double x = sign * std::pow(10.0, exponent);
                const int64_t d = UlpDistance(c.computed(x), static_cast<double>(c.reference(x)));
                if (d > worst) worst = d, worstAt = x;
            }
        }
        EXPECT_LE(worst, 2) << c.name << " at " << worstAt;
    }
}

TEST(Hyperbolic, ExactAtZeroAndAtTheLimits)
{
    EXPECT_EQ(qimtra::Sinh(0.0), 0.0);
    EXPECT_TRUE(std::signbit(qimtra::Sinh(-0.0)));
    EXPECT_EQ(qimtra::CoshMinusOne(0.0), 0.0);
    EXPECT_EQ(qimtra::Tanh(0.0), 0.0);
    EXPECT_EQ(qimtra::Tanh(40.0), 1.0);
    EXPECT_EQ(qimtra::Tanh(-40.0), -1.0);
    // exp(710) overflows, sinh(710) and cosh(710) do not.
    EXPECT_TRUE(std::isfinite(qimtra::Sinh(710.0)));
    EXPECT_TRUE(std::isfinite(qimtra::CoshMinusOne(-710.0)));
    EXPECT_EQ(qimtra::Sinh(-800.0), -HUGE_VAL);
}

// Odd and even as the functions are: the same bits for x and -x.
TEST(Hyperbolic, SymmetricBitForBit)
{
    for (const double x : {1e-9, 0.013, 0.4999, 0.5, 0.99, 1.0, 1.7, 2.0, 5.5, 21.9, 300.0}) {
        EXPECT_EQ(qimtra::Sinh(-x), -qimtra::Sinh(x)) << x;
        EXPECT_EQ(qimtra::CoshMinusOne(-x), qimtra::CoshMinusOne(x)) << x;
        EXPECT_EQ(qimtra::Tanh(-x), -qimtra::Tanh(x)) << x;
    }
}

}  // namespace
