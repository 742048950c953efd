// The points that `qimhost curves --csv` writes for one temperature, read back
// in the C form whatever the locale.
#pragma once

#include <string>
#include <vector>

namespace qimtest {

// One row: base current, the voltage generator's source voltage (the bench
// has a series resistance in front of the collector), collector current and
// base-emitter voltage, in A and V.
struct CurvesRow {
    double ib = 0, vce = 0, ic = 0, vbe = 0;
};

// The rows after the header "ib,vce,ic,vbe". Fails the calling test at another
// header or at the first row that is not four numbers, and returns the rows
// before it.
std::vector<CurvesRow> ReadCurvesCsv(const std::string& text);

}  // namespace qimtest
