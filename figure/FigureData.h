// What a curve-tracer figure shows: the results of one or more sweeps of the
// test circuit (SweepResults), the part's limits and the texts of the title.
// Plain values, filled by whoever ran the sweeps; the figure itself
// (FigureScene) only reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testbench/SweepResults.h"
#include "testbench/TestBench.h"

namespace qimtra {

// The part's ratings for the safe operating area; 0 means not rated.
struct SafeArea {
    double pMax = 0.0;       // W: the maximum-power hyperbola
    double icLimit = 0.0;    // A: the current limit
    double vceLimit = 0.0;   // V: the voltage limit
    bool vceFromKnee = false;  // vceLimit is the breakdown knee, not a rated value
};

// The sweeps at one temperature: the nominal one and those of the spread.
struct TemperatureSeries {
    double Tempe = 25.0;  // °C, the sweeps' temperature
    SweepRun nominal;
    std::vector<SweepRun> spread;
};

// Texts of the figure in the chosen language; those the string table lacks
// are the English ones.
struct FigureTexts {
    std::u16string transistor;   // "Transistor"
    std::u16string temperature;  // "Temperature"
    std::u16string incrementIb;  // "Increment Ib"
    std::u16string vceTypical;   // "Vce typical"
    char16_t decimalSeparator = u'.';
};

struct FigureContent {
    std::u16string partName;
    bool pnp = false;
    BenchSettings settings;  // the sweeps' (each series has its own Tempe)
    SafeArea safeArea;
    std::vector<TemperatureSeries> series;  // at least one
    Tolerances tolerances;                  // of the spread, if any
    int32_t spreadSweeps = 0;               // sweeps of the spread at each temperature (0: as many as runs given)
    uint64_t seed = 0;                      // of the spread
    FigureTexts texts;
};

}  // namespace qimtra
