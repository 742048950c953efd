/*
 * Turns the CSV text of one sweep into rows of numbers, checking the header first and reporting
 * bad input as a failure of the running test rather than throwing.
 */
#include "tests/support/CurvesCsv.h"

#include <gtest/gtest.h>

#include "tests/support/FileText.h"
#include "tests/support/LocaleText.h"

namespace qimtest {

std::vector<CurvesRow> ReadCurvesCsv(const std::string& text)
{
    const std::vector<std::string> lines = TextLines(text);
    std::vector<CurvesRow> rows;
    if (lines.empty() || lines.front() != "ib,vsrc,vce,ic,vbe") {
        ADD_FAILURE() << "not the CSV of one sweep: " << text.substr(0, 200);
        return rows;
    }
    for (size_t k = 1; k < lines.size(); ++k) {
        CurvesRow r;
        if (!ReadCsvNumbers(lines[k], {&r.ib, &r.vsrc, &r.vce, &r.ic, &r.vbe})) {
            ADD_FAILURE() << "row " << k << " is not five numbers: " << lines[k];
            break;
        }
        rows.push_back(r);
    }
    return rows;
}

}  // namespace qimtest
