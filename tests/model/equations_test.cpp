// The device equations against arithmetic worked out here, line by line, and
// the small formula functions on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/DeviceEquations.h"
#include "tests/model/ModelFixture.h"

using namespace qimtra;
using modeltest::AvalancheExcess;
using modeltest::CoreExpected;
using modeltest::Diode;
using modeltest::ThermalAt;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr modeltest::SampleLineValues v = modeltest::kSampleLines;

// Lines 0..7 of one NPN transistor (component 0, rank 3): the sample lines,
// every hint row marked.
struct NpnLines : modeltest::SampleTransistor {
    NpnLines() { MarkHints(); }
};

}  // namespace

TEST(Thermal, TemperatureAndThermalVoltageAreSinglePrecision)
{
    const modeltest::Thermal t = ThermalAt(25.0);
    const double utDouble = 1.38e-23 * (25.0 + 273.15) / 1.6e-19;
    ASSERT_NE(static_cast<double>(t.Ut), utDouble);  // the rounding is visible at 25 degC
    EXPECT_EQ(AbsoluteTemperature_K(25.0), t.TK);
    EXPECT_EQ(ThermalVoltage_V(AbsoluteTemperature_K(25.0)), t.Ut);
    EXPECT_NEAR(t.Ut, 0.0257155, 1e-6);
}

TEST(Formulas, SmallFunctionsMatchTheirArithmetic)
{
    EXPECT_EQ(BoundedExponent(30.0, 0.025), 700.0);
    EXPECT_EQ(BoundedExponent(-30.0, 0.025), -1200.0);
    EXPECT_DOUBLE_EQ(JunctionCurrent_A(10.0, 2e-14, 100, 1.5, 3e-15, 2.5),
                     2e-14 / 100 * (std::exp(10.0 / 1.5) - 1) + 3e-15 * std::exp(10.0 / 2.5));
    EXPECT_DOUBLE_EQ(AvalancheMultiplication(-25, 50, 4), 1 / (1 - 0.0625));
    EXPECT_DOUBLE_EQ(BreakdownCurrent_A(-60, 50), -10000);
    EXPECT_DOUBLE_EQ(AvalancheCurrent_A(1.5, 20, 1e-14, 1, 100), 0.5 * (1e-14 * (std::exp(20.0) - 1) + 1e-14 * 1.01));
    EXPECT_DOUBLE_EQ(DepletionCapacitance_F(-2, 0.75, 1e-11, 0.5), 1e-11 / std::sqrt(1 + 2 / 0.75));
    EXPECT_FLOAT_EQ(BuiltInVoltage_V(0.025, 1e44, 1e16), static_cast<float>(0.025 * std::log(1e12)));
    // W: the nearest integer to type - 1, ties to even.
    EXPECT_TRUE(NpnArrangement(1.0));
    EXPECT_TRUE(NpnArrangement(1.5));   // W = round(0.5) = 0
    EXPECT_TRUE(NpnArrangement(0.5));   // W = round(-0.5) = 0
    EXPECT_FALSE(NpnArrangement(1.5000001));
    EXPECT_FALSE(NpnArrangement(2.0));
    EXPECT_FALSE(NpnArrangement(kNaN));
}

// The sample B-E junction line (IS, gain BetaF, n and its leakage term) at
// a forward voltage, at 0 V where only the leakage flows, and beyond the
// exponent's bound of 700.
TEST(Junction, ForwardZeroAndBoundedCurrents)
{
    const double x = 0.6 / static_cast<double>(ThermalAt(modeltest::ReferenceTempC).Ut);
    struct Case {
        const char* name;
        double V;
        double leakage;    // RDonne[8]
        double expected;
        double tolerance;  // relative; 0 for exactly
        bool hints;        // the hint row is checked too
    };
    const Case cases[] = {
        {"forward", 0.6, 1e-14, v.IS / v.BetaF * (std::exp(x / v.n) - 1) + 1e-14 * std::exp(x / v.nlBe), 1e-13, true},
        {"zero volts", 0.0, 3.25e-13, 3.25e-13, 0, true},
        // x would be 1166: exp(700) and exp(700 / 2) are taken.
        {"bounded", 30.0, 1e-14, v.IS / v.BetaF * (std::exp(700.0 / v.n) - 1) + 1e-14 * std::exp(700.0 / v.nlBe), 1e-13,
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        NpnLines c;
        c.Vm[4] = k.V;
        c.R[4].RDonne[8] = k.leakage;
        const double current = c.Op2(4);
        if (k.tolerance == 0)
            EXPECT_EQ(current, k.expected);
        else
            EXPECT_NEAR(current, k.expected, k.tolerance * k.expected);
        if (k.hints) {
            EXPECT_EQ(c.TY[4][1], 0.8 * v.n);  // 0.8 x the emission coefficient
            EXPECT_EQ(c.TY[4][0], 123.0);
        }
    }
}

TEST(Junction, BreakdownAndAvalancheOfTheBaseCollectorJunction)
{
    const float Ut = ThermalAt(modeltest::ReferenceTempC).Ut;
    struct Case {
        double V;
        double expected;
    };
    const double vbe = 0.65;
    const double xbe = vbe / static_cast<double>(Ut);
    const Case cases[] = {
        {-60, Diode(-60, Ut, v.IS, v.BetaR, v.n, v.ISlBc, v.nlBc) + 1000 * (-60 + v.BV)},
        {-v.BV, Diode(-v.BV, Ut, v.IS, v.BetaR, v.n, v.ISlBc, v.nlBc)},
        {-25, Diode(-25, Ut, v.IS, v.BetaR, v.n, v.ISlBc, v.nlBc) - AvalancheExcess(xbe, v.IS, v.BetaR, v.n)},
        {0.3, Diode(0.3, Ut, v.IS, v.BetaR, v.n, v.ISlBc, v.nlBc)},
    };
    for (const Case& k : cases) {
        NpnLines c;
        c.Vm[3] = k.V;
        c.Vm[4] = vbe;
        EXPECT_NEAR(c.Op2(3), k.expected, 1e-12 * std::fabs(k.expected)) << "V = " << k.V;
        EXPECT_EQ(c.TY[3][0], -v.BV);
        EXPECT_EQ(c.TY[3][1], 0.8);
        // Only the avalanche region reads the B-E junction and writes its hint.
        EXPECT_EQ(c.TY[4][1], k.V == -25 ? 0.8 : 123.0) << "V = " << k.V;
    }
}

TEST(Junction, PnpFindsItsBaseEmitterJunctionBeforeIt)
{
    NpnLines c;
    // PNP order: B-E junction at the core + 2, B-C junction at the core + 3.
    std::swap(c.R[3].RDonne, c.R[4].RDonne);
    for (int k : {1, 3, 4, 5, 6})
        c.R[k].RDonne[9] = 2;
    const float Ut = ThermalAt(modeltest::ReferenceTempC).Ut;
    c.Vm[3] = 0.7;   // B-E
    c.Vm[4] = -25;   // B-C in avalanche
    const double expected = Diode(-25, Ut, v.IS, v.BetaR, v.n, v.ISlBc, v.nlBc) -
                            AvalancheExcess(0.7 / double(Ut), v.IS, v.BetaR, v.n);
    EXPECT_NEAR(c.Op2(4), expected, 1e-12 * std::fabs(expected));
    EXPECT_EQ(c.TY[3][1], 0.8);
}

TEST(Junction, AvalancheWithoutABaseEmitterBranchTakesXbeAsZero)
{
    NpnLines c;
    c.R[4].Indice = -1;
    c.Vm[3] = -25;
    const float Ut = ThermalAt(modeltest::ReferenceTempC).Ut;
    const double expected = Diode(-25, Ut, v.IS, v.BetaR, v.n, v.ISlBc, v.nlBc) - AvalancheExcess(0, v.IS, v.BetaR, v.n);
    EXPECT_NEAR(c.Op2(3), expected, 1e-12 * std::fabs(expected));
}

// The transport current from the two junction branches' voltages (the core's
// own voltage is not used): normal bias at 60 degC, where the saturation
// current follows the temperature law, and saturation with high injection,
// where the Vbc exponent feeds q2.
TEST(Core, TransportCurrentWithBaseChargeModulation)
{
    struct Case {
        const char* name;
        double Vbc, Vbe, tempC;
    };
    const Case cases[] = {
        {"normal bias at 60 degC", -5, 0.7, 60},
        {"saturation, high injection", 0.72, 0.95, modeltest::ReferenceTempC},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        NpnLines c;
        c.Vm[3] = k.Vbc;
        c.Vm[4] = k.Vbe;
        c.Vm[1] = 5.7;
        c.Par2[0] = k.tempC;
        const double F = modeltest::SaturationFactorAt(k.tempC, c.Dpt(0)[37]);
        const double expected = CoreExpected(k.Vbe, k.Vbc, c.Dpt(0), ThermalAt(k.tempC).Ut, F);
        ASSERT_GT(std::fabs(expected), 1e-4);
        EXPECT_NEAR(c.Op2(1), expected, 1e-12 * std::fabs(expected));
        EXPECT_EQ(c.TY[4][1], 0.8);    // both junctions' hints are written
        EXPECT_EQ(c.TY[3][1], 0.8);
        EXPECT_EQ(c.TY[1][1], 123.0);  // the core's own row is not
    }
}

TEST(Core, WithoutJunctionBranchesCarriesExactlyZero)
{
    NpnLines c;
    c.R[3].Indice = -1;
    c.R[4].Indice = -1;
    c.Vm[1] = 3;
    EXPECT_EQ(c.Op2(1), 0.0);
}

TEST(Core, TheTypeDecidesWhichJunctionFeedsTheForwardExponential)
{
    NpnLines c;
    c.Vm[3] = 0.1;
    c.Vm[4] = 0.7;
    const float Ut = ThermalAt(modeltest::ReferenceTempC).Ut;
    const double npn = c.Op2(1);
    EXPECT_NEAR(npn, CoreExpected(0.7, 0.1, c.Dpt(0), Ut), 1e-12 * npn);
    c.R[1].RDonne[9] = 2;  // now line 3 is the B-E junction
    const double pnp = c.Op2(1);
    EXPECT_NEAR(pnp, CoreExpected(0.1, 0.7, c.Dpt(0), Ut), 1e-12 * std::fabs(pnp));
    EXPECT_LT(pnp, 0.0);
}

namespace {

struct CapacitanceExpected {
    double Cd, Cj, Vbi, current;
};

CapacitanceExpected Capacitance(const double* R, double V, double VPrec, double T, double tempC)
{
    const modeltest::Thermal th = ThermalAt(tempC);
    const double TK = th.TK, Ut = th.Ut;
    const double q = 1.6e-19f, k = 1.38e-23f;
    CapacitanceExpected e{};
    double x = V / Ut;
    if (x > 700)
        x = 700;
    e.Cd = q / 2 * (R[2] / Ut) * std::exp(x / R[5]);
    const double Ni = R[7] * std::pow(TK, 1.5) * std::exp(-R[6] * q / (2 * k * TK));
    e.Vbi = static_cast<float>(Ut * std::log(R[8] / (Ni * Ni)));
    double I = 0;
    if (e.Vbi > 0 && V < 0) {
        e.Cj = R[3] / std::pow(1 - V / e.Vbi, R[1]);
        const double Vref = VPrec >= e.Vbi ? e.Vbi : VPrec;
        I = e.Cj * (V - Vref) / T;
    }
    e.current = (e.Cd + R[4]) * (V - VPrec) / T + I;
    return e;
}

}  // namespace

TEST(Capacitance, DiffusionAndConstantPartsAndTheDepletionChargeBelowZeroVolts)
{
    struct Case {
        const char* name;
        double V, VPrec;
        bool depletion;
    };
    const Case cases[] = {
        {"forward", 0.5, 0.45, false},
        // Exactly 0 V after a reverse step: no depletion term yet.
        {"zero volts", 0.0, -1.0, false},
        {"reverse", -2, -1.5, true},
        {"just below zero", -1e-9, -1.0, true},
        // A previous voltage at or above Vbi measures the depletion charge from Vbi.
        {"previous at Vbi or above", -1, 2.0, true},
    };
    for (const Case& k : cases) {
        NpnLines c;
        c.Vm[5] = k.V;
        c.Par[5] = k.VPrec;
        const CapacitanceExpected e = Capacitance(c.R[5].RDonne, k.V, k.VPrec, 1e-6, modeltest::ReferenceTempC);
        ASSERT_GT(e.Vbi, 0.5) << k.name;
        ASSERT_LT(e.Vbi, 1.0) << k.name;
        EXPECT_EQ(e.Cj != 0.0, k.depletion) << k.name;
        double iq = 0;
        ASSERT_FALSE(c.Cal(2, 5, &iq, nullptr, nullptr, 0, 25, 1e-6)) << k.name;
        EXPECT_NEAR(iq, e.current, 1e-12 * std::fabs(e.current)) << k.name;
        if (k.V > 0) {
            EXPECT_EQ(c.TY[5][1], 0.8) << k.name;
        }
    }
    // The parts worked out by hand for two of the rows.
    NpnLines c;
    const CapacitanceExpected forward = Capacitance(c.R[5].RDonne, 0.5, 0.45, 1e-6, modeltest::ReferenceTempC);
    EXPECT_NEAR(forward.current, (forward.Cd + 5e-13) * 0.05 / 1e-6, 1e-9 * std::fabs(forward.current));
    const CapacitanceExpected high = Capacitance(c.R[5].RDonne, -1, 2.0, 1e-6, modeltest::ReferenceTempC);
    const double fromVbi = high.Cj * (-1 - high.Vbi) / 1e-6 + (high.Cd + 5e-13) * (-1 - 2.0) / 1e-6;
    EXPECT_NEAR(high.current, fromVbi, 1e-12 * std::fabs(fromVbi));
}

TEST(Capacitance, AHugeTimeStepMakesTheCurrentVanish)
{
    NpnLines c;
    c.Vm[6] = -3;
    c.Par[6] = 0.6;
    double iq = 1;
    ASSERT_FALSE(c.Cal(2, 6, &iq, nullptr, nullptr, 0, 25, 1e40));
    EXPECT_LT(std::fabs(iq), 1e-45);
}

TEST(Capacitance, OverflowingDiffusionPartIsTakenAsZero)
{
    NpnLines c;
    c.R[5].RDonne[5] = 0.5;  // exp(700 / 0.5) overflows: Cd = 0
    c.Vm[5] = 30;
    c.Par[5] = 29;
    double iq = 0;
    ASSERT_FALSE(c.Cal(2, 5, &iq, nullptr, nullptr, 0, 25, 1e-6));
    EXPECT_DOUBLE_EQ(iq, 5e-13 * 1 / 1e-6);
    EXPECT_EQ(c.TY[5][1], 0.4);
}
