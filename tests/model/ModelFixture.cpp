/*
 * Builds the arrays and the data block that CalCompo works on, and calls it on behalf of the
 * tests. A Circuit calls PElectro with its handles before it allocates the shared arrays, and with
 * nulls after it has released them. Place and Line fill in one component or one line, and must
 * come before Cal or CalAt, which hand CalCompo the addresses of those same arrays. WorkDerivation
 * works out reference values from a data block with plain arithmetic, without calling the plug-in.
 */
#include "tests/model/ModelFixture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "contract/PluginExports.h"
#include "platform/Text.h"

namespace modeltest {

// The 43 listed values fill fields 0 to 42, kSampleLines supplies 43 to 45, and the other fields
// stay zero.
DataBlock Sample2N2222A()
{
    DataBlock d{};
    const double fields[43] = {1,      0.002,   1e+23, 1e-06, 8e-07,  0.0002, 1.41e-05, 5e-07, 2e+25, 5e+21, 5e-09,
                               1e-06,  1e-12,   5e-13, 2.2e-11, 7.3e-12, 8.4e-06, 1e-05, 0.3,   0.2,   10,    100,
                               6,      200,     350,   2,     100,    30,     0.4,      3.7e-08, 1,   0.6,   75,
                               40,     6,       0.5,   4.7e+21, 1.12, 2,      1.4e-14,  1e-14, 0.3,   0.1};
    for (int k = 0; k < 43; ++k)
        d[static_cast<size_t>(k)] = fields[k];
    d[43] = kSampleLines.BetaF;
    d[44] = kSampleLines.BetaR;
    d[45] = kSampleLines.IS;
    return d;
}

WorkedDerivation WorkDerivation(const double* D)
{
    WorkedDerivation e{};
    e.ni = D[36] * std::pow(300.0, 1.5) * std::exp(-D[37] * 1.6e-19 / 8.28e-21);
    // 300 and 8.28e-21 are written in, so the result follows no temperature setting. For the
    // sample the exponent is about -21.64 and ni about 9.74e15, which makes NB0 about 9.5e8.
    e.NB0 = e.ni * e.ni / D[2];
    e.PE0 = e.ni * e.ni / D[8];
    e.PC0 = e.ni * e.ni / D[9];
    const double DN = D[1], LE = D[3], WB = D[4], DP = D[5], LC = D[6], WE = D[7], LB = D[16], Wc = D[17], S = D[29];
    e.BetaF = 1 / (DP * e.PE0 * WB / (DN * e.NB0 * LE) * (1 / std::tanh(WE / LE)) * std::sinh(WB / LB) +
                   std::cosh(WB / LB) - 1);
    e.BetaR = 1 / (DP * e.PC0 * LB / (DN * e.NB0 * LC) * (1 / std::tanh(Wc / LC)) * std::sinh(WB / LB) +
                   std::cosh(WB / LB) - 1);
    // For the sample this comes to about 1.4e-14, the number its field 39 holds as well.
    e.IS0 = 1.6e-19 * S * DN * e.NB0 / (LB * std::sinh(WB / LB));
    return e;
}

Circuit::Circuit(int components, int lines)
{
    PElectro(owner_.Handle(), window.Handle(), 9, nullptr);
    A = SharedArray<AComposant>::Create(components);
    R = SharedArray<RComposant>::Create(lines);
    for (TI* v : {&Ai, &Vi, &Vm, &Par})
        *v = SharedArray<double>::Create(lines);
    Par2 = SharedArray<double>::Create(components);
    TY = SharedArray<TI>::Create(lines);
    for (int k = 0; k < lines; ++k)
        TY[k] = SharedArray<double>::Create(2);
    for (int k = 0; k < components; ++k)
        Par2[k] = ReferenceTempC;
    dpt.assign(static_cast<size_t>(components), DataBlock{});
}

Circuit::~Circuit()
{
    // The inner arrays go first, because TY holds their handles and is released next.
    for (int64_t k = 0; k < SharedArray<TI>::Count(TY); ++k)
        SharedArray<double>::Release(TY[k]);
    SharedArray<TI>::Release(TY);
    for (TI* v : {&Ai, &Vi, &Vm, &Par, &Par2})
        SharedArray<double>::Release(*v);
    SharedArray<AComposant>::Release(A);
    SharedArray<RComposant>::Release(R);
    PElectro(nullptr, nullptr, 9, nullptr);
}

void Circuit::PlaceSampleTransistorLines(const SampleLineValues& v)
{
    Place(0, 3, Sample2N2222A());
    // Line marks every line as KindTransistor, so the kind is replaced afterwards through the
    // reference it returns.
    for (int k : {0, 2, 7})
        Line(k, 0, {10}).RComposant = CodeRes;
    Line(1, 0, {3, v.BetaF, v.BetaR, 0, 0, 0, 0, 0, 0, 1});
    Line(3, 0, {1, v.IS, v.BV, v.BVExponent, v.n, 75, v.BetaR, v.nlBc, v.ISlBc, 1});
    Line(4, 0, {1, v.IS, 0, 0, v.n, 6, v.BetaF, v.nlBe, v.ISlBe, 1});
    // Doping products NB NC and NB NE of the data block's fields 2, 9 and 8.
    Line(5, 0, {2, 0.4, 1e-20, 7.3e-12, 5e-13, 1, 1.12, 4.7e21, 1e23 * 5e21, 1});
    Line(6, 0, {2, 0.4, 1e-20, 2.2e-11, 1e-12, 1, 1.12, 4.7e21, 1e23 * 2e25, 1});
}

AComposant& Circuit::Place(int k, uint16_t rank, const DataBlock& values)
{
    AComposant& c = SharedArray<AComposant>::At(A, k);
    c.RComposant = KindTransistor;
    c.RangCompo = rank;
    platform::SetFieldText(c.RTypCompo, 10, u"Tra");
    platform::SetFieldText(c.ADonne[0], 16, u"EBCS");
    for (int v = 1; v <= 5; ++v)
        platform::SetFieldText(c.ADonne[v], 16, u"0");
    // at throws when k is not below the component count given to the constructor.
    dpt.at(static_cast<size_t>(k)) = values;
    c.RPtr = Dpt(k);
    c.RLgPtr = TailleDpt;
    return c;
}

RComposant& Circuit::Line(int k, int32_t owner, std::initializer_list<double> rdonne, int16_t branch)
{
    RComposant& line = SharedArray<RComposant>::At(R, k);
    line.RComposant = KindTransistor;
    line.AffiCompo = owner;
    line.RNbBorn = 2;
    line.Indice = branch == -2 ? static_cast<int16_t>(k) : branch;
    // Cleared first, so a short list is followed by zeros and a second call keeps nothing of the
    // first. rdonne must not be longer than RDonne.
    std::fill(std::begin(line.RDonne), std::end(line.RDonne), 0.0);
    int v = 0;
    for (double value : rdonne)
        line.RDonne[v++] = value;
    return line;
}

bool Circuit::Cal(uint16_t op, int32_t line, double* iq, int16_t* ok, char16_t* ano, int32_t n, double Ta, double T,
                  uint16_t language)
{
    // Uses the branch stored in the line; a test that needs a different one calls CalAt.
    return CalAt(op, line, SharedArray<RComposant>::At(R, line).Indice, iq, ok, ano, n, Ta, T, language);
}

bool Circuit::CalAt(uint16_t op, int32_t line, int32_t branch, double* iq, int16_t* ok, char16_t* ano, int32_t n,
                    double Ta, double T, uint16_t language)
{
    return CalCompo(op, &A, &R, language, nullptr, line, &Ai, &Vi, iq, &Vm, branch, &Par, &Par2, 0.0, Ta, T, false,
                    ano, n, &TY, ok, nullptr, 0);
}

void SampleTransistor::MarkHints()
{
    // Puts a known value in both places of each line, so a test can tell whether a later call
    // wrote there.
    for (int64_t k = 0; k < SharedArray<TI>::Count(TY); ++k)
        TY[k][0] = TY[k][1] = 123.0;
}

double SampleTransistor::Op2(int line)
{
    // Starts at -999 so that a call that leaves iq alone shows up in the returned value.
    double iq = -999;
    EXPECT_FALSE(Cal(2, line, &iq)) << ::testing::PrintToString(Lines());
    return iq;
}

}  // namespace modeltest
