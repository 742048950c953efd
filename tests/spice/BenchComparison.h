// The test bench's sweep of a stored transistor (qimhost curves) beside the
// same circuit simulated by ngspice with an exported model: a 1 ohm collector
// source swept over the bench's Vce grid and one base current source with
// 1e8 ohm in parallel per curve.
#pragma once

#include <string>
#include <vector>

#include "tests/support/CurvesCsv.h"

namespace spicetest {

using BenchPoint = qimtest::CurvesRow;

struct BenchSweep {
    std::vector<double> baseCurrents;  // one per curve, in order
    std::vector<std::vector<BenchPoint>> curves;
    double vceStep = 0;  // the grid's step
    double vceMax = 0;   // its end, the bench's full-scale Vce
};

// qimhost curves N --temp T with the bench's defaults, on the sample database
// or the one in `folder`; empty on failure (with a test failure).
BenchSweep RunBenchSweep(int record, double tempC, const std::string& folder = "");

// The exported model `modelText` (a card or a subcircuit) in the bench circuit at
// tempC, one copy per curve of `sweep`, all on one swept source; the rows of
// ngspice's output, per curve: {vce, ic, vbe}.
struct SpiceCurves {
    std::vector<std::vector<BenchPoint>> curves;
    std::string log;  // ngspice's messages when it failed
};
SpiceCurves SimulateWithNgspice(const std::string& modelText, const BenchSweep& sweep, double tempC);

struct Deviation {
    double worst = 0;          // relative for Ic, in volts for Vbe
    BenchPoint model{}, spice{};  // where
    int compared = 0;
};
struct Comparison {
    Deviation ic, vbe;
    int missing = 0;  // grid points in the stretch that ngspice gave no row for
};

// Compares every grid point with vceLow <= Vce <= vceHigh and Ic >= 1 uA.
Comparison Compare(const BenchSweep& sweep, const SpiceCurves& spice, double vceLow, double vceHigh);

// The names of the stored transistors as qimhost lists them, by record from 1.
std::vector<std::string> StoredNames();

}  // namespace spicetest
