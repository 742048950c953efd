// The saturation currents at the component's temperature: the law against
// arithmetic written here, its factor exactly 1 at 300 K, computed once per
// temperature, and the temperatures that cannot be simulated.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/DeviceEquations.h"
#include "model/TemperatureLaw.h"
#include "contract/PluginExports.h"
#include "tests/model/ModelFixture.h"

using namespace qimtra;
using modeltest::AvalancheExcess;
using modeltest::CoreExpected;
using modeltest::Diode;
using modeltest::SaturationFactorAt;
using modeltest::ThermalAt;

namespace {

// The sample lines with two leakage terms of their own, each with its own
// emission coefficient and so its own power of F.
constexpr modeltest::SampleLineValues v = [] {
    modeltest::SampleLineValues s = modeltest::kSampleLines;
    s.ISlBc = s.ISlBe = 3e-15;
    s.nlBc = 2;
    s.nlBe = 1.5;
    return s;
}();

// The sample 2N2222A's eight lines.
struct SampleLines : modeltest::SampleTransistor {
    SampleLines() : SampleTransistor(v) {}
    double Eg() { return Dpt(0)[37]; }
};

}  // namespace

TEST(TemperatureLaw, FactorIsExactlyOneAt300K)
{
    ASSERT_EQ(AbsoluteTemperature_K(modeltest::ReferenceTempC), 300.0f);
    for (double Eg : {0.66, 1.12, 1.42}) {
        EXPECT_EQ(SaturationLaw(300.0, Eg), 1.0);
        EXPECT_EQ(TransportFactor(300.0f, Eg), 1.0);
        for (double n : {1.0, 1.5, 2.0, 3.7}) {
            EXPECT_EQ(JunctionFactorsAt(300.0f, Eg, n).F, 1.0) << n;
            EXPECT_EQ(JunctionFactorsAt(300.0f, Eg, n).leakage, 1.0) << n;
        }
    }
}

TEST(TemperatureLaw, EveryLineFollowsTheLawWrittenOutHere)
{
    for (double tempC : {-40.0, 25.0, 125.0}) {
        SCOPED_TRACE(tempC);
        SampleLines c;
        c.Par2[0] = tempC;
        const float Ut = ThermalAt(tempC).Ut;
        const double F = SaturationFactorAt(tempC, c.Eg());
        ASSERT_GT(std::fabs(F - 1.0), 0.2);  // the law is visible at each of them
        // The decimal constants in double precision agree within the rounding of k and q to floats.
        EXPECT_NEAR(F, std::pow(ThermalAt(tempC).TK / 300.0, 3) *
                           std::exp(1.12 * 1.6e-19 / 1.38e-23 * (1 / 300.0 - 1 / ThermalAt(tempC).TK)),
                    1e-4 * F);

        // B-E junction forward: IS F and ISl F^(1/nl).
        c.Vm[4] = 0.6;
        const double be = Diode(0.6, Ut, v.IS * F, v.BetaF, v.n, v.ISlBe * std::pow(F, 1 / v.nlBe), v.nlBe);
        EXPECT_NEAR(c.Op2(4), be, 1e-12 * be);
        // At 0 V the junction carries the leakage saturation current alone.
        c.Vm[4] = 0.0;
        EXPECT_NEAR(c.Op2(4), v.ISlBe * std::pow(F, 1 / v.nlBe), 1e-12 * v.ISlBe);

        // B-C junction in avalanche: the multiplied current takes IS F too.
        c.Vm[3] = -25;
        c.Vm[4] = 0.65;
        const double bc = Diode(-25, Ut, v.IS * F, v.BetaR, v.n, v.ISlBc * std::pow(F, 1 / v.nlBc), v.nlBc) -
                          AvalancheExcess(0.65 / double(Ut), v.IS * F, v.BetaR, v.n);
        EXPECT_NEAR(c.Op2(3), bc, 1e-12 * std::fabs(bc));

        // The core: Dpt[45] F, also inside the high-injection term.
        c.Vm[3] = -5;
        c.Vm[4] = 0.7;
        const double core = CoreExpected(0.7, -5, c.Dpt(0), Ut, F);
        EXPECT_NEAR(c.Op2(1), core, 1e-12 * core);
    }
}

TEST(TemperatureLaw, OperatingPointFollowsTheLaw)
{
    SampleLines c;
    c.Par2[0] = 125;
    c.Vm[4] = -3;  // reverse: evaluated at its own voltage
    const float Ut = ThermalAt(125).Ut;
    const double F = SaturationFactorAt(125, c.Eg());
    const double I = v.IS * F / v.BetaF * (std::exp(-3 / double(Ut) / v.n) - 1) +
                     v.ISlBe * std::pow(F, 1 / v.nlBe) * std::exp(-3 / double(Ut) / v.nlBe);
    TOpera res{};
    ASSERT_FALSE(CalOpera(&c.A, &c.R, &c.Vm, 0, 9, 0, 4, 0, &res, 4, 0, 0, 0, 0, 0, 0, 0, &c.Par2));
    EXPECT_NEAR(res.ROpera, -3 / I, 1e-9 * std::fabs(3 / I));
}

TEST(TemperatureLaw, ComputedOncePerTemperatureAndLeakageCoefficient)
{
    SampleLines c;
    c.Par2[0] = 71.25;  // a temperature no other test of this thread uses
    c.Vm[3] = -5;
    c.Vm[4] = 0.7;
    const TemperatureLawCounts before = TemperatureLawComputations();
    for (int pass = 0; pass < 10; ++pass)
        for (int line : {1, 3, 4})
            c.Op2(line);
    TemperatureLawCounts after = TemperatureLawComputations();
    EXPECT_EQ(after.transport - before.transport, 1u);
    EXPECT_EQ(after.leakage - before.leakage, 2u);  // the B-C and the B-E coefficient

    // Another temperature computes again, once; going back finds the first still kept.
    c.Par2[0] = 91.25;
    for (int line : {1, 3, 4, 1, 3, 4})
        c.Op2(line);
    c.Par2[0] = 71.25;
    c.Op2(1);
    const TemperatureLawCounts last = TemperatureLawComputations();
    EXPECT_EQ(last.transport - after.transport, 1u);
    EXPECT_EQ(last.leakage - after.leakage, 2u);
}

TEST(TemperatureLaw, ATemperatureAtOrBelowZeroKelvinIsReportedOnce)
{
    struct Case {
        const char* name;
        double tempC;
        int line;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"core at -300 degC", -300, 1},     {"junction at -273.15 degC", -273.15, 4},
        {"core at +inf", inf, 1},           {"junction at -inf", -inf, 3},
        {"core at 1e300 degC", 1e300, 1},   {"capacitance at -400 degC", -400, 5},
    };
    for (const Case& k : cases) {
        SampleLines c;
        c.Par2[0] = k.tempC;
        c.Vm[3] = -5;
        c.Vm[4] = 0.7;
        c.Vm[5] = -1;
        double iq = -999;
        EXPECT_TRUE(c.Cal(2, k.line, &iq)) << k.name;
        EXPECT_EQ(iq, -999) << k.name;
        ASSERT_EQ(c.Lines().size(), 1u) << k.name;
        const std::string line = c.Lines()[0];
        EXPECT_NE(line.find("Tra3"), std::string::npos) << line;
        EXPECT_NE(line.find("temperature Par2[0]"), std::string::npos) << line;
        EXPECT_NE(line.find("not a finite temperature above 0 K"), std::string::npos) << line;

        TOpera res{};
        c.window.Clear();
        EXPECT_TRUE(CalOpera(&c.A, &c.R, &c.Vm, 0, 9, 0, k.line, 0, &res, k.line, 0, 0, 0, 0, 0, 0, 0, &c.Par2))
            << k.name;
        ASSERT_EQ(c.Lines().size(), 1u) << k.name;
        EXPECT_NE(c.Lines()[0].find("not a finite temperature above 0 K"), std::string::npos) << c.Lines()[0];
        EXPECT_TRUE(std::isfinite(res.ROpera) && std::isfinite(res.COpera));
    }
}

TEST(TemperatureLaw, CapacitanceTermsComputedOncePerTemperature)
{
    SampleLines c;
    c.Par2[0] = 63.25;  // a temperature no other test of this thread uses
    const TemperatureLawCounts before = TemperatureLawComputations();
    double first = 0;
    for (int pass = 0; pass < 5; ++pass) {
        c.Vm[5] = -2 - pass;
        c.Par[5] = -1.5;
        const double iq = c.Op2(5);
        if (pass == 0)
            first = iq;
        EXPECT_NE(iq, 0.0);
    }
    EXPECT_EQ(TemperatureLawComputations().capacitance - before.capacitance, 1u);
    // The kept terms give the same current as the first, computed one.
    c.Vm[5] = -2;
    EXPECT_EQ(c.Op2(5), first);
}

// Two parts of different band gap at one temperature: each takes the factor of
// its own Eg, whichever of them the table met first.
TEST(TemperatureLaw, PartsOfDifferentBandGapKeepTheirOwnFactors)
{
    constexpr double tempC = 83.25;  // a temperature no other test of this thread uses
    SampleLines silicon, germanium;
    germanium.Dpt(0)[37] = 0.66;
    for (SampleLines* c : {&silicon, &germanium}) {
        c->Par2[0] = tempC;
        c->Vm[3] = -5;
        c->Vm[4] = 0.7;
    }
    const float Ut = ThermalAt(tempC).Ut;
    for (int pass = 0; pass < 2; ++pass)
        for (SampleLines* c : {&silicon, &germanium, &silicon}) {
            const double Eg = c->Eg();
            SCOPED_TRACE("Eg " + std::to_string(Eg) + " pass " + std::to_string(pass));
            const double F = SaturationFactorAt(tempC, Eg);
            const double core = CoreExpected(0.7, -5, c->Dpt(0), Ut, F);
            EXPECT_NEAR(c->Op2(1), core, 1e-12 * core);
            const double be = Diode(0.7, Ut, v.IS * F, v.BetaF, v.n, v.ISlBe * std::pow(F, 1 / v.nlBe), v.nlBe);
            EXPECT_NEAR(c->Op2(4), be, 1e-12 * be);
        }
    // The two factors differ by far more than the tolerance above.
    EXPECT_GT(SaturationFactorAt(tempC, 1.12) / SaturationFactorAt(tempC, 0.66), 10.0);
}
