// The card's Early voltages: the fit against the model's own equations on a
// device made for it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "spice/EarlyFit.h"
#include "spice/GummelPoonCard.h"
#include "tests/spice/SmallSignalDevice.h"

namespace qimspice {
namespace {

constexpr double kNoEarly = 1e15;  // an Early voltage so high that the term vanishes

TEST(EarlyFit, WithoutEarlyEffectAvalancheAndKneesTheCardIsTheModel)
{
    SpiceDevice d = SmallSignalNpn();
    SetEarlyVoltages(d, kNoEarly, kNoEarly);
    RemoveBreakdown(d);
    SetKneeCurrents(d, 1e30, 1e30);
    const EarlyFit fit = FitEarlyVoltages(d, 25.0);
    EXPECT_GT(fit.points, 100);
    // What is left is the leakage terms' missing -1 and the bisections.
    EXPECT_LT(fit.worstDeviation, 1e-5);
    EXPECT_LT(WorstCardDeviation(d, 25.0, INFINITY, INFINITY), 1e-5);
}

TEST(EarlyFit, IsTheSmallestLargestDeviationNearby)
{
    const SpiceDevice d = SmallSignalNpn();
    for (const double tempC : {25.0, 125.0}) {
        const EarlyFit fit = FitEarlyVoltages(d, tempC);
        ASSERT_TRUE(std::isfinite(fit.VAF_V));
        EXPECT_NEAR(WorstCardDeviation(d, tempC, fit.VAF_V, fit.VAR_V), fit.worstDeviation, 1e-12);
        // The card with the model's own Early voltages is worse.
        EXPECT_LT(fit.worstDeviation, WorstCardDeviation(d, tempC, d.Core().VEarlyBc_V, d.Core().VEarlyBe_V));
        for (const double f : {0.95, 1.05})
            for (const double g : {0.9, 1.0, 1.1}) {
                const double VAR = std::isfinite(fit.VAR_V) ? fit.VAR_V * g : fit.VAR_V;
                EXPECT_GE(WorstCardDeviation(d, tempC, fit.VAF_V * f, VAR), fit.worstDeviation * (1 - 1e-9))
                    << tempC << " degC, VAF x " << f << ", VAR x " << g;
            }
        // The worst point lies inside the stretch fitted.
        EXPECT_GE(fit.worstVce_V, fit.vceLow_V);
        EXPECT_LE(fit.worstVce_V, fit.vceHigh_V);
        EXPECT_DOUBLE_EQ(fit.vceHigh_V, 0.7 * d.bench.VceMaxi);
    }
}

TEST(EarlyFit, ALinearEarlyTermIsFoundAgain)
{
    // Without avalanche and knees, and with UB out of the way, the model's
    // hyperbola 1/(1 - Vce/UA) over a short stretch is close to a line: the
    // fit must land near UA and well within a percent.
    SpiceDevice d = SmallSignalNpn();
    SetEarlyVoltages(d, 1000.0, kNoEarly);
    RemoveBreakdown(d);
    SetKneeCurrents(d, 1e30, 1e30);
    const EarlyFit fit = FitEarlyVoltages(d, 25.0);
    EXPECT_NEAR(fit.VAF_V, 1000.0, 50.0);
    EXPECT_LT(fit.worstDeviation, 1e-3);
}

TEST(EarlyFit, NoPointToFitLeavesTheModelsEarlyVoltages)
{
    SpiceDevice d = SmallSignalNpn();
    d.bench.IbMaxi = 0.0;  // only the leakage curve, far below 1 uA
    const EarlyFit fit = FitEarlyVoltages(d, 25.0);
    EXPECT_EQ(fit.points, 0);
    EXPECT_EQ(fit.VAF_V, d.Core().VEarlyBc_V);
    EXPECT_EQ(fit.VAR_V, d.Core().VEarlyBe_V);
}

TEST(GummelPoonCard, CarriesTheModelsConstantsAndTemperatureLaw)
{
    const SpiceDevice d = SmallSignalNpn();
    const EarlyFit fit = FitEarlyVoltages(d, 25.0);
    const double r = ThermalVoltageRatio();
    // The model holds k and q in single precision.
    EXPECT_NEAR(r, (1.38e-23 / 1.6e-19) / (1.380649e-23 / 1.602176634e-19), 1e-7);
    std::map<std::string, double> p;
    for (const CardParameter& c : CardParameters(d, fit, 1e-9))
        p[std::string(c.name)] = c.value;
    EXPECT_EQ(p.at("IS"), d.Core().IS_A);
    EXPECT_EQ(p.at("BF"), 200.0);
    EXPECT_EQ(p.at("BR"), 5.0);
    EXPECT_DOUBLE_EQ(p.at("NF"), r);
    EXPECT_DOUBLE_EQ(p.at("NE"), 2.0 * r);
    EXPECT_DOUBLE_EQ(p.at("EG"), 1.12 / r);
    EXPECT_EQ(p.at("XTI"), 3.0);
    EXPECT_EQ(p.at("TNOM"), 26.85);
    EXPECT_EQ(p.at("VAF"), fit.VAF_V);
    EXPECT_EQ(p.at("RB"), 10.0);
    EXPECT_EQ(p.at("TF"), 1e-9);
    // The built-in voltage at 300 K of NB NE = 1e48 with ni of 4.7e21 TK^1.5 e^(-Eg/2kT).
    const double ni = 4.7e21 * std::pow(300.0, 1.5) * std::exp(-1.12 * 1.6e-19 / (2 * 1.38e-23 * 300.0));
    EXPECT_NEAR(p.at("VJE"), 1.38e-23 * 300 / 1.6e-19 * std::log(1e48 / (ni * ni)), 1e-5);
}

}  // namespace
}  // namespace qimspice
