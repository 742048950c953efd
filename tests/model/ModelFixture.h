// Placed transistors and calculation lines filled by hand in shared arrays, as
// a host's solver hands them to CalCompo and CalOpera. No database is needed.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "contract/SharedArray.h"
#include "contract/UtilTrU4.h"
#include "tests/support/RecordingWindow.h"

namespace modeltest {

inline constexpr uint32_t KindTransistor = 0x51540001u;
inline constexpr int DptSize = TailleDpt / static_cast<int>(sizeof(double));
using DataBlock = std::array<double, DptSize>;

// The values of the sample transistor's model lines as these tests enter them
// (NPN): its derived gains and saturation current, round junction data and a
// B-C junction that breaks down at 50 V. A test that needs other values starts
// from these and changes the ones it is about.
struct SampleLineValues {
    double IS = 1e-14;               // saturation current (the core's Dpt[45], both junctions' RDonne[1])
    double BetaF = 150, BetaR = 5;   // the core's gains; RDonne[6] of the B-E and of the B-C junction
    double n = 1;                    // emission coefficient, RDonne[4]
    double BV = 50, BVExponent = 4;  // the B-C junction's breakdown, RDonne[2] and RDonne[3]
    double ISlBc = 1e-14, nlBc = 2;  // the B-C junction's leakage term, RDonne[8] and RDonne[7]
    double ISlBe = 1e-14, nlBe = 2;  // the B-E junction's
};
inline constexpr SampleLineValues kSampleLines{};

// The 2N2222A of the sample database (fields 0..42) with the derived BetaF,
// BetaR and IS0 of kSampleLines in Dpt[43..45].
DataBlock Sample2N2222A();

// The quantities of the derivation at 300 K without tolerances, worked out
// here from a data block's fields by the formulas written out in full.
struct WorkedDerivation {
    double ni, NB0, PE0, PC0, BetaF, BetaR, IS0;
};
WorkedDerivation WorkDerivation(const double* D);

// The components' temperature in the circuits below unless a test sets its
// own: TK = 300 K exactly, where the saturation currents are the stored ones
// (the temperature law's factor is exactly 1).
inline constexpr double ReferenceTempC = 26.85;

// The single-precision temperature and thermal voltage of the device
// equations, worked out here: TK = float(TempC + 273.15), Ut = float(k TK / q)
// with k = 1.38e-23f and q = 1.6e-19f.
struct Thermal {
    float TK;
    float Ut;
};
inline Thermal ThermalAt(double tempC)
{
    const float TK = static_cast<float>(tempC + 273.15);
    const float Ut = static_cast<float>(static_cast<double>(1.38e-23f) * static_cast<double>(TK) /
                                        static_cast<double>(1.6e-19f));
    return {TK, Ut};
}

// The factor of the transport saturation current at tempC, written out here:
// (Ni(TK) / Ni(300 K))^2 = (TK / 300)^3 exp(Eg q / k (1/300 - 1/TK)) with the
// single-precision TK, k and q; a leakage term of emission coefficient nl takes
// its 1/nl-th power.
inline double SaturationFactorAt(double tempC, double Eg_eV)
{
    const double TK = ThermalAt(tempC).TK;
    const double q = 1.6e-19f, k = 1.38e-23f;
    return std::pow(TK / 300.0, 3) * std::exp(Eg_eV * q / k * (1.0 / 300.0 - 1.0 / TK));
}

// Shared arrays of a small circuit: components, lines and one branch per line
// (branch k is line k unless a line is given another Indice).
class Circuit {
public:
    Circuit(int components, int lines);
    ~Circuit();
    Circuit(const Circuit&) = delete;
    Circuit& operator=(const Circuit&) = delete;

    qimtest::RecordingWindow window;  // the host's message window, handed over with PElectro
    PTAc A = nullptr;
    PTRc R = nullptr;
    TI Ai = nullptr, Vi = nullptr, Vm = nullptr, Par = nullptr, Par2 = nullptr;
    TA TY = nullptr;
    std::vector<DataBlock> dpt;

    // Component k: "Tra" with rank `rank`, kind KindTransistor, its data block.
    AComposant& Place(int k, uint16_t rank, const DataBlock& values);
    // Line k owned by component `owner` with branch k (or `branch`).
    RComposant& Line(int k, int32_t owner, std::initializer_list<double> rdonne, int16_t branch = -2);
    double* Dpt(int k) { return dpt.at(static_cast<size_t>(k)).data(); }
    // Component 0, a 2N2222A of rank 3, and its eight lines in the order the
    // equivalent circuit enters them: 10 ohm resistors of kind CodeRes on lines
    // 0, 2 and 7, the core on line 1, the B-C and B-E junctions on lines 3 and 4,
    // the B-C and B-E capacitances on lines 5 and 6.
    void PlaceSampleTransistorLines(const SampleLineValues& v = kSampleLines);

    // CalCompo on line `line` with its own branch index.
    bool Cal(uint16_t op, int32_t line, double* iq, int16_t* ok = nullptr, char16_t* ano = nullptr, int32_t n = 0,
             double Ta = 25.0, double T = 1e-6, uint16_t language = 9);
    bool CalAt(uint16_t op, int32_t line, int32_t branch, double* iq, int16_t* ok = nullptr,
               char16_t* ano = nullptr, int32_t n = 0, double Ta = 25.0, double T = 1e-6, uint16_t language = 9);

    std::vector<std::string> Lines() const { return window.LinesUtf8(); }

private:
    qimtest::RecordingWindow owner_;
};

// The sample transistor placed alone with its eight lines: the circuit most
// tests of one line start from.
struct SampleTransistor : Circuit {
    explicit SampleTransistor(const SampleLineValues& v = kSampleLines) : Circuit(1, 8)
    {
        PlaceSampleTransistorLines(v);
    }
    // Every hint row set to 123, so that a test sees which ones a call writes.
    void MarkHints();
    // Operation 2 on `line`, expected to succeed: the current it hands back.
    double Op2(int line);
};

// Independent expressions of the formulas the tests check against.
inline double Diode(double V, float Ut, double IS, double gain, double n, double ISl, double nl)
{
    double x = V / static_cast<double>(Ut);
    if (x > 700.0)
        x = 700.0;
    return IS / gain * (std::exp(x / n) - 1.0) + ISl * std::exp(x / nl);
}

// What avalanche multiplication adds to the B-C junction's reverse current at
// Vbc = -25 V on the sample lines' breakdown: (M - 1) (IS (exp(xbe / n) - 1) +
// IS (BetaR + 1) / BetaR), with xbe the B-E voltage over Ut; the junction
// carries Diode(...) less this.
inline double AvalancheExcess(double xbe, double IS, double BetaR, double n)
{
    static_assert(kSampleLines.BV == 50 && kSampleLines.BVExponent == 4, "M below is worked out for these");
    const double M = 1 / (1 - 0.0625);  // |-25 / 50|^4 = 0.0625
    return (M - 1) * (IS * (std::exp(xbe / n) - 1) + IS * (BetaR + 1) / BetaR);
}

// The core's transport current with base charge modulation from the data
// block: IS Dpt[45] F, n Dpt[30], the Early voltages Dpt[26] (Vbc) and Dpt[27]
// (Vbe), the knee currents Dpt[41] and Dpt[42]; exponents bounded at 700.
inline double CoreExpected(double Vbe, double Vbc, const double* Dpt, float Ut, double F = 1.0)
{
    const double IS = Dpt[45] * F, n = Dpt[30];
    const double q1 = (Vbc / Dpt[26] + Vbe / Dpt[27] + 1) / 2;
    const double xbe = std::min(Vbe / double(Ut), 700.0), xbc = std::min(Vbc / double(Ut), 700.0);
    const double eF = std::exp(xbe / n), eR = std::exp(xbc / n);
    const double q2 = IS * eF / Dpt[41] + IS * eR / Dpt[42];
    const double qb = q1 + std::sqrt(q1 * q1 + q2);
    return IS / qb * (eF - eR);
}

}  // namespace modeltest
