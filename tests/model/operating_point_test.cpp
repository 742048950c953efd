// CalOpera: the equivalent resistance or capacitance of a line at the
// operating point, evaluated at 0.9 V for every forward or zero bias.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "model/OperatingPoint.h"
#include "contract/PluginExports.h"
#include "plugin/ModuleState.h"
#include "tests/model/ModelFixture.h"

using modeltest::ThermalAt;

namespace {

// Expected values are worked out from these numbers and not read back from the lines under test.
constexpr modeltest::SampleLineValues v = modeltest::kSampleLines;

struct Lines8 : modeltest::SampleTransistor {
    Lines8() { Line(6, 0, {5}); }
    bool Opera(int32_t line, TOpera& res, uint16_t language = 9)
    {
        // The fill pattern makes a field that CalOpera fails to set visible: the zeros and the -1
        // in ExpectInitial can then come only from the call.
        std::memset(&res, 0x5A, sizeof res);
        return CalOpera(&A, &R, &Vm, 0, language, 0, line, 0, &res, R[line].Indice, 1, 2, 3, 4, 5, 6, 7, &Par2);
    }
};

// Junction current without the 700 bound, as the operating point evaluates it.
double Current(double V, double IS, double gain, double n, double ISl, double nl, double tempC = modeltest::ReferenceTempC)
{
    // Ut is a float widened to double. Recomputing it in double could shift the exponent, about 35
    // at 0.9 V, by far more than the 1e-12 the tests allow.
    const double x = V / static_cast<double>(ThermalAt(tempC).Ut);
    // The leakage term has no -1, so it does not vanish at 0 V and can outweigh the small reverse
    // current.
    return IS / gain * (std::exp(x / n) - 1) + ISl * std::exp(x / nl);
}

// The flags leave out the one field that the caller checks itself; everything else must be at its
// starting value, after a fault as well.
void ExpectInitial(const TOpera& res, bool exceptR = false, bool exceptC = false)
{
    if (!exceptR) {
        EXPECT_EQ(res.ROpera, 0.0);
    }
    if (!exceptC) {
        EXPECT_EQ(res.COpera, 0.0);
    }
    for (double e : res.Extra)
        EXPECT_EQ(e, 0.0);
    EXPECT_EQ(res.Code, 0);
    EXPECT_EQ(res.Reserved1, 0u);
    EXPECT_EQ(res.Reserved2, 0u);
    EXPECT_EQ(res.Index1, -1);
    EXPECT_EQ(res.Index2, -1);
}

}  // namespace

// Both the voltage and the current are taken at 0.9 V, so 0 V gives a finite quotient and 3 V the
// same resistance as 0.2 V.
TEST(CalOpera, EveryForwardBiasIsEvaluatedAtPointNineVolts)
{
    const double expected = 0.9 / Current(0.9, v.IS, v.BetaF, v.n, v.ISlBe, v.nlBe);
    for (double V : {0.0, 0.2, 0.7, 3.0}) {
        Lines8 c;
        c.Vm[4] = V;
        TOpera res;
        ASSERT_FALSE(c.Opera(4, res));
        EXPECT_NEAR(res.ROpera, expected, 1e-12 * expected) << V;
        ExpectInitial(res, true);
    }
}

TEST(CalOpera, ReverseBiasedJunctionAndTheResistanceFloor)
{
    struct Case {
        const char* name;
        double V;
        double IS, gain, ISl, nl;
        double expected;
    };
    const double reverse = -5 / Current(-5, 1.5e-10, 150, 1, 0, 2);  // I = -1e-12 A: 5e12 ohms
    // The floor is 0.01 ohm in magnitude. 0.9 V at 100 A is 0.009 and rises to 0.01; -1 mV against
    // a leakage of about 0.96 A is near -0.001 and becomes -0.01, keeping its sign. With no
    // current at all the result is 0.01 instead of a division by 0.
    const Case cases[] = {
        {"5 V reverse", -5, 1.5e-10, 150, 0, 2, reverse},
        {"100 A at 0.9 V", 0.5, 100 / std::exp(0.9 / double(ThermalAt(modeltest::ReferenceTempC).Ut)) * 150, 150, 0, 2, 0.01},
        {"negative quotient", -1e-3, 1e-14, 150, 1, 1, -0.01},
        // The leakage term outweighs the reverse current: a large negative
        // resistance, far from the floor, kept as it is.
        {"negative resistance", -0.1, 1e-14, 150, 1e-14, 2, -0.1 / Current(-0.1, 1e-14, 150, 1, 1e-14, 2)},
        {"no current at all", -2, 0, 150, 0, 2, 0.01},
    };
    ASSERT_NEAR(reverse, 5e12, 1e-3 * 5e12);
    // Refers to the negative resistance by its position, so a case inserted ahead of it shifts the
    // index.
    ASSERT_LT(cases[3].expected, -1e13);
    for (const Case& k : cases) {
        Lines8 c;
        double* R = c.R[4].RDonne;
        // Entry 4 keeps the fixture's value, while the expected currents above are computed with n
        // = 1; the two have to agree.
        R[1] = k.IS, R[6] = k.gain, R[8] = k.ISl, R[7] = k.nl;
        c.Vm[4] = k.V;
        TOpera res;
        ASSERT_FALSE(c.Opera(4, res)) << k.name;
        EXPECT_NEAR(res.ROpera, k.expected, 1e-9 * std::fabs(k.expected)) << k.name;
        EXPECT_EQ(res.COpera, 0.0) << k.name;
    }
}

TEST(CalOpera, BaseCollectorJunctionInAvalancheAndBreakdown)
{
    const float Ut = ThermalAt(modeltest::ReferenceTempC).Ut;
    Lines8 c;
    c.Vm[3] = -25;
    c.Vm[4] = 1.2;  // bounded to 0.9 V
    // The reverse current is negative, so the avalanche part is subtracted to make it larger in
    // magnitude. It depends on the neighbouring B-E junction, at its bounded 0.9 V.
    const double I = Current(-25, v.IS, v.BetaR, v.n, v.ISlBc, v.nlBc) -
                     modeltest::AvalancheExcess(0.9 / double(Ut), v.IS, v.BetaR, v.n);
    TOpera res;
    ASSERT_FALSE(c.Opera(3, res));
    EXPECT_NEAR(res.ROpera, -25 / I, 1e-9 * std::fabs(25 / I));

    c.Vm[3] = -60;
    // Past breakdown a slope of 1000 A per volt takes over: with BV = 50, 10 V beyond it give
    // about -10000 A, and -60 / -10000 = 0.006.
    const double Ib = Current(-60, v.IS, v.BetaR, v.n, v.ISlBc, v.nlBc) + 1000 * (-60 + v.BV);
    ASSERT_FALSE(c.Opera(3, res));
    ASSERT_NEAR(-60 / Ib, 0.006, 1e-9);  // deep breakdown: below the floor
    EXPECT_EQ(res.ROpera, 0.01);
}

TEST(CalOpera, CoreWithItsJunctionVoltagesBoundedAtPointNine)
{
    Lines8 c;
    c.Vm[4] = 0.95;
    c.Vm[3] = -4;
    // The plain difference of the junction voltages, 0.95 + 4. The expected resistance uses 4.9
    // instead, 0.9 + 4, so the voltage across the core must follow the bounded values and not
    // Vm[1].
    c.Vm[1] = 4.95;
    const double* D = c.Dpt(0);
    const double Ut = ThermalAt(modeltest::ReferenceTempC).Ut;
    const double Vbe = 0.9, Vbc = -4;
    // The half is already in q1, so the base charge is q1 + sqrt(q1^2 + q2) without a further
    // factor.
    const double q1 = (Vbc / D[26] + Vbe / D[27] + 1) / 2;
    const double eF = std::exp(Vbe / Ut / D[30]), eR = std::exp(Vbc / Ut / D[30]);
    const double q2 = D[45] * eF / D[41] + D[45] * eR / D[42];
    const double I = D[45] / (q1 + std::sqrt(q1 * q1 + q2)) * (eF - eR);
    TOpera res;
    ASSERT_FALSE(c.Opera(1, res));
    EXPECT_NEAR(res.ROpera, 4.9 / I, 1e-12 * (4.9 / I));
    ExpectInitial(res, true);
}

TEST(CalOpera, CapacitanceForwardAndReverse)
{
    const modeltest::Thermal th = ThermalAt(modeltest::ReferenceTempC);
    // Float constants on purpose: their rounding differs from that of double literals by more than
    // the tolerance of 1e-12 allows.
    const double Ut = th.Ut, TK = th.TK, q = 1.6e-19f, k = 1.38e-23f;
    Lines8 c;
    const double* R = c.R[5].RDonne;
    const double Ni = R[7] * std::pow(TK, 1.5) * std::exp(-R[6] * q / (2 * k * TK));
    // Rounded to float before use, and the depletion value below depends on that rounding.
    const double Vbi = static_cast<float>(Ut * std::log(R[8] / (Ni * Ni)));

    c.Vm[5] = 0.3;  // forward: diffusion at 0.9 V, no depletion part
    TOpera res;
    ASSERT_FALSE(c.Opera(5, res));
    // The bias is 0.3 V, but the exponent takes 0.9 V, as for the junctions. The constant part
    // R[4] is added in forward and reverse alike.
    const double Cd = q / 2 * (R[2] / Ut) * std::exp(0.9 / Ut / R[5]);
    EXPECT_NEAR(res.COpera, Cd + R[4], 1e-12 * (Cd + R[4]));
    ExpectInitial(res, false, true);

    c.Vm[5] = -2;  // reverse: depletion, no diffusion part
    ASSERT_FALSE(c.Opera(5, res));
    // The bias of -2 V enters as 1 + 2 / Vbi, raised to the grading exponent R[1].
    const double Cj = R[3] / std::pow(1 + 2 / Vbi, R[1]);
    EXPECT_NEAR(res.COpera, Cj + R[4], 1e-12 * (Cj + R[4]));
    EXPECT_EQ(res.ROpera, 0.0);
}

// The error numbers form a series of their own, apart from CalCompo's: a junction with n = 0 is 3
// here and 16 there. A zero gain or Early voltage has no number here and ends as an arithmetic
// fault that names the component, line, voltage and temperature.
TEST(CalOpera, GuardsAndTheirLines)
{
    struct Case {
        const char* name;
        int line;
        std::function<void(Lines8&)> setUp;
        std::string expected;
    };
    const std::string p = "0101;QimTra.dll;";
    const Case cases[] = {
        {"junction n", 4, [](Lines8& c) { c.R[4].RDonne[4] = 0; }, p + "RDonne[4]=0, error = 3"},
        {"breakdown exponent", 3, [](Lines8& c) { c.R[3].RDonne[3] = 0, c.Vm[3] = -1; }, p + "RDonne[3]=0, error = 4"},
        {"core n", 1, [](Lines8& c) { c.Dpt(0)[30] = 0; }, p + "HDpt[30]=0, error = 5"},
        {"kind 5", 6, [](Lines8&) {}, p + "RDonne[0]=0, error = 6"},
        {"capacitance n", 5, [](Lines8& c) { c.R[5].RDonne[5] = 0; }, p + "RDonne[5]=0, error = 7"},
        {"doping product", 5, [](Lines8& c) { c.R[5].RDonne[8] = 0; }, p + "RDonne[8]=0, error = 9"},
        {"Ni", 5, [](Lines8& c) { c.R[5].RDonne[7] = 0; }, p + "Ni=0, error = 10"},
        {"zero gain", 4, [](Lines8& c) { c.R[4].RDonne[6] = 0; },
         p + "CalOpera: Tra3, junction (line 4): arithmetic fault in the equivalent resistance (V = 0 V, "
             "temperature 26.85 degC)"},
        {"zero Early voltage", 1,
         [](Lines8& c) {
             // Dividing the B-C voltage by 0 leaves no finite base charge, which has to surface as
             // the fault report and not as a resistance.
             c.Dpt(0)[26] = 0;
             c.Vm[3] = 0.3;
         },
         p + "CalOpera: Tra3, transport core (line 1): arithmetic fault in the equivalent resistance (V = 0 V, "
             "temperature 26.85 degC)"},
    };
    for (const Case& k : cases) {
        Lines8 c;
        k.setUp(c);
        TOpera res;
        EXPECT_TRUE(c.Opera(k.line, res)) << k.name;
        ExpectInitial(res);
        ASSERT_EQ(c.Lines().size(), 1u) << k.name;
        EXPECT_EQ(c.Lines()[0], k.expected) << k.name;
    }
}

TEST(CalOpera, StoresTheLanguage)
{
    Lines8 c;
    TOpera res;
    // The result is ignored, since only the language passed along with the call matters here.
    c.Opera(4, res, 16);
    EXPECT_EQ(qimtra::CurrentLanguage(), 16);
}
