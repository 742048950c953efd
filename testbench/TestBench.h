// The test bench's module state and its test circuit: a voltage generator and a
// current generator of kp17.dll, the transistor of the selected record with the
// editor's working values, and a ground of kp17.dll. The window and its thread
// use these plain functions; nothing here touches a widget.
#pragma once

#include <cstdint>

#include "contract/UtilTrU4.h"

namespace qimtra {

// Entries of the test circuit's arrays.
inline constexpr int32_t ComposantsTest = 4;
inline constexpr int32_t LignesTest = 13;

struct TestBenchState {
    PTAc ATest = nullptr;        // 4 components: voltage generator, current generator, transistor, ground
    PTRc RTest = nullptr;        // 13 calculation lines
    uint16_t NbCompoTest = 0;    // components counted (3 after a complete build; the ground is not counted)
    uint16_t LigneTest = 0;      // last line entered (12 after a complete build)
    double* DptTest = nullptr;   // the transistor's data block, 536 bytes, owned here
    // Measurement settings: °C, A, A, V, A, V.
    double Tempe = 0.0;
    double PasIb = 0.0;
    double IbMaxi = 0.0;
    double VceTyp = 0.0;
    double IcMaxi = 0.0;
    double VceMaxi = 0.0;
};

// The one instance.
TestBenchState& BenchState();

// Builds the test circuit of the selected transistor (record NumTr, from 1) as
// every activation of the window does: the two generators, the transistor with
// the editor's working values (no lock taken) and its thermal resistance set to
// 0 so that the test runs at the set temperature, the ground, and the links
// that join them. H is the
// application window, PD and Parms the addresses the tool object recorded.
// True when the circuit is complete; otherwise what was built stays and the
// failure has been reported where a report is due.
bool BuildTestCircuit(TestBenchState& bench, HostWindow* H, TabDll* PD, PTPa* Parms, int32_t NumTr,
                      uint16_t NumLg);

// Empties ATest and RTest and frees DptTest.
void ReleaseTestCircuit(TestBenchState& bench);

// The activation's default settings for the data block of a built transistor.
struct BenchDefaults {
    double IcMaxi;   // full-scale Ic (A): Dpt[31], or Dpt[45] x 2.6489e10 when it is 0
    double IbMax;    // largest Ib (A): IcMaxi / BetaF
    double IncIb;    // Ib step (A): IcMaxi / (BetaF x 20), shown with the pattern "0.0000e+0"
    double VceMaxi;  // full-scale Vce (V)
    double Vce;      // typical Vce: 1 V
    double Tempera;  // temperature: 25 °C
    double UA;       // Dpt[26]
    double UB;       // Dpt[27]
    double PMax;     // Dpt[35]
};
BenchDefaults ComputeDefaults(const double* Dpt);

}  // namespace qimtra
