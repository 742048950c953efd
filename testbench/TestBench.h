// A test bench: its test circuit (a voltage generator and a current generator
// of kp17.dll, the transistor of the selected record with the editor's working
// values, and a ground of kp17.dll) and its measurement settings. Each bench
// owns its circuit, so that several can be built and swept at once; the window
// has one (BenchState). Nothing here touches a widget.
#pragma once

#include <array>
#include <cstdint>

#include "contract/UtilTrU4.h"
#include "model/CalParTr.h"
#include "model/TransistorFields.h"
#include "model/WorkingValues.h"
#include "testbench/SweepResults.h"

namespace qimtra {

// Entries of the test circuit's arrays.
inline constexpr int32_t TestComponents = 4;
inline constexpr int32_t TestLines = 13;

// The six measurement settings, one name each. A host tool hands them over
// in QimCurvesSettings, the same names in a C layout (HostSettings.h
// converts); a figure keeps those its sweeps ran with.
struct BenchSettings {
    double Tempe = 0.0;    // °C, the components' temperature
    double PasIb = 0.0;    // A, step between the curves' base currents
    double IbMaxi = 0.0;   // A, largest base current
    double VceTyp = 0.0;   // V, the extra point of every curve
    double IcMaxi = 0.0;   // A, full scale of Ic
    double VceMaxi = 0.0;  // V, full scale of Vce and end of every curve
};

struct TestBenchState {
    PTAc ATest = nullptr;        // 4 components: voltage generator, current generator, transistor, ground
    PTRc RTest = nullptr;        // 13 calculation lines
    uint16_t NbCompoTest = 0;    // components counted (3 after a complete build; the ground is not counted)
    uint16_t LigneTest = 0;      // last line entered (12 after a complete build)
    double* DptTest = nullptr;   // the transistor's data block, 536 bytes, owned here
    // What the transistor was built from: the selected type (1 NPN, 2 PNP) and
    // the editor's working values at the time of the build.
    int32_t TypeTr = 0;
    EditorValues ParEd{};
    BenchSettings settings;
    // A, the base current of the first curve: 0, unless the bench sweeps one
    // slice of the curves (from this current up to settings.IbMaxi) beside
    // benches that sweep the others.
    double IbFirst = 0.0;

    TestBenchState() = default;
    TestBenchState(const TestBenchState&) = delete;
    TestBenchState& operator=(const TestBenchState&) = delete;
    ~TestBenchState();
};

// The window's bench.
TestBenchState& BenchState();

// Builds the test circuit of the selected transistor (record NumTr, from 1) as
// every activation of the window does: the two generators, the transistor with
// the editor's working values (TypeTr and ParEd of the module state, copied
// into the bench; no lock taken) and its thermal resistance set to
// 0 so that the test runs at the set temperature, the ground, and the links
// that join them. H is the
// application window, PD and Parms the addresses the tool object recorded.
// True when the circuit is complete; otherwise what was built stays and the
// failure has been reported where a report is due.
// A bench whose transistor carries tolerances, as a placed one does: the
// percentages and the source of the uniform numbers they are drawn from. The
// window's bench has none.
struct BenchDispersion {
    Tolerances percent;
    UniformDraw draw;
};
// `stored`: the record's fields (StoredFields) when the caller has read them
// with ReadStoredFields, for benches built again and again of one record;
// null: the build reads them.
bool BuildTestCircuit(TestBenchState& bench, HostWindow* H, TabDll* PD, PTPa* Parms, int32_t NumTr,
                      uint16_t NumLg, const BenchDispersion* dispersion = nullptr,
                      const StoredFields* stored = nullptr);

// Empties ATest and RTest and frees DptTest.
void ReleaseTestCircuit(TestBenchState& bench);

// The activation's defaults for the data block of a built transistor: the
// settings (IcMaxi: field IcMax, or IS0 x 2.6489e10 when it is 0; IbMaxi:
// IcMaxi / BetaF; PasIb: IcMaxi / (BetaF x 20), shown with the pattern
// "0.0000e+0"; VceMaxi; VceTyp 1 V; Tempe 25 °C) and the values shown beside them.
struct BenchDefaults {
    BenchSettings settings;
    double UA;    // field UA
    double UB;    // field UB
    double PMax;  // field PMax
};
BenchDefaults ComputeDefaults(const double* Dpt);

// The one way settings enter a bench.
void ApplySettings(TestBenchState& bench, const BenchSettings& settings);

}  // namespace qimtra
