#include "tests/spice/BenchComparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <regex>
#include <sstream>

#include "tests/spice/Programs.h"
#include "tests/support/RunProgram.h"

namespace spicetest {

namespace {

constexpr double kLeastIc_A = 1e-6;
constexpr int kGridIntervals = 329;
// ngspice steps this many times between two points of the grid: its Newton on
// behavioural sources has no junction limiting and needs the shorter way.
constexpr int kSubsteps = 4;

std::string Num(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

}  // namespace

std::vector<std::string> StoredNames()
{
    const Outcome list = RunQimhost({"list"});
    EXPECT_EQ(list.status, 0) << list.err;
    std::vector<std::string> names;
    const std::regex row(R"(^\s*(\d+)\s+(.*\S)\s*$)");
    for (const std::string& line : qimtest::TextLines(list.out)) {
        std::smatch m;
        if (std::regex_match(line, m, row) && std::stoi(m[1]) == static_cast<int>(names.size()) + 1)
            names.push_back(m[2]);
    }
    return names;
}

BenchSweep RunBenchSweep(int record, double tempC, const std::string& folder)
{
    BenchSweep sweep;
    const std::string csv = ScratchFolder("sweep") + "/sweep.csv";
    const Outcome run = RunQimhostOn(folder.empty() ? SampleFolder() : folder,
                                     {"curves", std::to_string(record), "--temp", Num(tempC), "--csv", csv});
    EXPECT_EQ(run.status, 0) << run.err;
    for (BenchPoint p : qimtest::ReadCurvesCsv(ReadFile(csv))) {
        // The bench's circuit as ngspice runs it: magnitudes at the source voltage.
        p = {std::fabs(p.ib), std::fabs(p.vsrc), std::fabs(p.vsrc), std::fabs(p.ic), std::fabs(p.vbe)};
        if (sweep.baseCurrents.empty() || p.ib != sweep.baseCurrents.back()) {
            sweep.baseCurrents.push_back(p.ib);
            sweep.curves.emplace_back();
        }
        sweep.curves.back().push_back(p);
    }
    EXPECT_FALSE(sweep.curves.empty()) << "no points in " << csv;
    // The grid runs from 0 to the full scale in 329 steps (the last one may
    // fall just beyond it and be left out), with the typical point between two
    // of them: the step is the median distance between neighbours.
    if (!sweep.curves.empty() && sweep.curves[0].size() > 2) {
        std::vector<double> steps;
        for (size_t k = 1; k < sweep.curves[0].size(); ++k)
            steps.push_back(sweep.curves[0][k].vce - sweep.curves[0][k - 1].vce);
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        sweep.vceStep = steps[steps.size() / 2];
        sweep.vceMax = sweep.vceStep * kGridIntervals;
    }
    return sweep;
}

SpiceCurves SimulateWithNgspice(const std::string& modelText, const BenchSweep& sweep, double tempC)
{
    SpiceCurves result;
    std::smatch m;
    const bool subckt = std::regex_search(modelText, m, std::regex(R"(^\.subckt (\S+))", std::regex::multiline));
    if (!subckt && !std::regex_search(modelText, m, std::regex(R"(^\.model (\S+) (NPN|PNP))", std::regex::multiline))) {
        ADD_FAILURE() << "no model in:\n" << modelText;
        return result;
    }
    const std::string name = m[1];
    const bool npn = subckt ? modelText.find("(PNP)") == std::string::npos : m[2] == "NPN";
    const std::string device = std::string(subckt ? "X1 " : "Q1 ") + (npn ? "c b 0 " : "0 b e ") + name + "\n";
    // One run per curve: Newton on behavioural sources has no junction
    // limiting, so each curve starts from the bench's own base voltage.
    std::vector<std::future<Outcome>> runs;
    std::vector<std::string> outputs;
    for (size_t k = 0; k < sweep.baseCurrents.size(); ++k) {
        // A curve without a point of 1 uA compares nothing (the leakage at Ib = 0).
        bool compares = false;
        for (const BenchPoint& p : sweep.curves[k])
            compares = compares || p.ic >= kLeastIc_A;
        if (!compares) {
            outputs.emplace_back();
            runs.push_back(std::async(std::launch::deferred, [] { return Outcome{0, "", ""}; }));
            continue;
        }
        const std::string folder = ScratchFolder("ngspice");
        const std::string ib = Num(sweep.baseCurrents[k]);
        const double vbe = sweep.curves[k].empty() ? 0.0 : sweep.curves[k][0].vbe;
        std::string s = "bench of " + name + ", Ib = " + ib + " A\n";
        // Tight enough for 1e-7 of the currents; tighter, ngspice falls back on gmin
        // stepping near the open base and keeps its gmin in the answer.
        s += ".options reltol=1e-7 abstol=1e-16 vntol=1e-10 itl1=1000 itl2=1000\n";
        s += modelText + "\nVce s 0 0\n";
        if (npn) {
            // The emitter on ground; the source from collector to emitter, Ib into the base.
            s += "Rs s c 1\nIb 0 b " + ib + "\nRp b 0 1e8\n" + device;
            s += ".nodeset v(b)=" + Num(vbe) + "\n";
        } else {
            // The collector on ground; the source from emitter to collector, Ib out of the base.
            s += "Rs s e 1\nIb b e " + ib + "\nRp b e 1e8\n" + device;
            s += ".nodeset v(b)=" + Num(-vbe) + "\n";
        }
        s += ".temp " + Num(tempC) + "\n";
        outputs.push_back(folder + "/rows.txt");
        s += ".control\nset wr_singlescale\nset numdgt=15\n";
        s += "dc Vce 0 " + Num(sweep.vceMax) + " " + Num(sweep.vceStep / kSubsteps) + "\n";
        s += "wrdata " + outputs.back() + (npn ? " i(Vce) v(b)" : " i(Vce) v(e,b)") + "\n.endc\n.end\n";
        WriteFile(folder + "/bench.cir", s);
        runs.push_back(std::async(std::launch::async, [folder] { return qimtest::RunProgram("ngspice", {"-b", folder + "/bench.cir"}); }));
    }
    result.curves.resize(sweep.baseCurrents.size());
    for (size_t k = 0; k < runs.size(); ++k) {
        const Outcome run = runs[k].get();
        if (outputs[k].empty())
            continue;
        int row = 0;
        for (const std::string& line : qimtest::TextLines(ReadFile(outputs[k]))) {
            std::istringstream in(line);
            BenchPoint p{sweep.baseCurrents[k], 0, 0, 0};
            if (!(in >> p.vce >> p.ic >> p.vbe) || row++ % kSubsteps != 0)
                continue;
            p.ic = std::fabs(p.ic);
            p.vbe = std::fabs(p.vbe);
            result.curves[k].push_back(p);
        }
        if (result.curves[k].size() < sweep.curves[k].size() - 1)
            result.log += "curve " + std::to_string(k) + ": " + std::to_string(result.curves[k].size()) +
                          " rows; ngspice said:\n" + (run.out + run.err).substr(0, 3000) + "\n";
    }
    return result;
}

Comparison Compare(const BenchSweep& sweep, const SpiceCurves& spice, double vceLow, double vceHigh)
{
    Comparison c;
    for (size_t k = 0; k < sweep.curves.size() && k < spice.curves.size(); ++k) {
        const std::vector<BenchPoint>& rows = spice.curves[k];
        for (const BenchPoint& p : sweep.curves[k]) {
            if (p.vce < vceLow || p.vce > vceHigh || p.ic < kLeastIc_A)
                continue;
            const long j = std::lround(p.vce / sweep.vceStep);
            // The typical point between two grid points has no row of its own.
            if (std::fabs(j * sweep.vceStep - p.vce) > 1e-6 * sweep.vceMax)
                continue;
            if (j >= static_cast<long>(rows.size()) || std::fabs(rows[static_cast<size_t>(j)].vce - p.vce) > 1e-6 * sweep.vceMax) {
                ++c.missing;
                continue;
            }
            const BenchPoint& q = rows[static_cast<size_t>(j)];
            const double dIc = std::fabs(q.ic / p.ic - 1.0);
            const double dVbe = std::fabs(q.vbe - p.vbe);
            if (!(dIc <= c.ic.worst))
                c.ic = {dIc, p, q, c.ic.compared};
            if (!(dVbe <= c.vbe.worst))
                c.vbe = {dVbe, p, q, c.vbe.compared};
            ++c.ic.compared;
            ++c.vbe.compared;
        }
    }
    return c;
}

}  // namespace spicetest
