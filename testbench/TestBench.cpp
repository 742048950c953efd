#include "testbench/TestBench.h"

#include <cmath>
#include <cstdlib>

#include "model/SharedArray.h"

namespace qimtra {

namespace {

constexpr double FacteurIcMaxi = 2.6489e10;  // full-scale Ic per ampere of saturation current
constexpr double PasParIbMax = 20.0;         // Ib steps up to the largest Ib
constexpr double VceMaxiDefaut = 70.0;

}  // namespace

TestBenchState& BenchState()
{
    static TestBenchState state;
    return state;
}

void ReleaseTestCircuit(TestBenchState& bench)
{
    SharedArray<AComposant>::Release(bench.ATest);
    SharedArray<RComposant>::Release(bench.RTest);
    std::free(bench.DptTest);
    bench.DptTest = nullptr;
}

BenchDefaults ComputeDefaults(const double* Dpt)
{
    BenchDefaults d{};
    d.IcMaxi = Dpt[31];
    if (d.IcMaxi == 0.0)
        d.IcMaxi = Dpt[45] * FacteurIcMaxi;
    const double betaF = Dpt[43];
    d.IbMax = d.IcMaxi / betaF;
    d.IncIb = d.IcMaxi / (betaF * PasParIbMax);
    if (Dpt[21] != 0.0)
        d.VceMaxi = std::floor(Dpt[21] / std::pow(betaF + 1.0, 1.0 / Dpt[22]));
    else if (Dpt[33] != 0.0)
        d.VceMaxi = Dpt[33];
    else
        d.VceMaxi = VceMaxiDefaut;
    d.Vce = 1.0;
    d.Tempera = 25.0;
    d.UA = Dpt[26];
    d.UB = Dpt[27];
    d.PMax = Dpt[35];
    return d;
}

}  // namespace qimtra
