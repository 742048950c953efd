// The points that `qimhost curves --csv` writes for one temperature, read back
// in the C form whatever the locale.
#pragma once

#include <string>
#include <vector>

namespace qimtest {

// One row, in A and V, signed as the transistor sees them: the curve's base
// current, the bench's source voltage (behind the generator's 1 ohm), the
// collector-emitter voltage at the pins, the collector current and the
// base-emitter voltage.
struct CurvesRow {
    double ib = 0, vsrc = 0, vce = 0, ic = 0, vbe = 0;
};

// The rows after the header "ib,vsrc,vce,ic,vbe". Fails the calling test at
// another header or at the first row that is not five numbers, and returns the
// rows before it.
std::vector<CurvesRow> ReadCurvesCsv(const std::string& text);

}  // namespace qimtest
