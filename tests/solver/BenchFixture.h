// Fixtures of the solver suite: a started host (the real family libraries, or
// one of them replaced), a test circuit built line by line after the documented
// layouts with resistors in place of the transistor's model lines, and a sink
// that records what a measurement hands to the window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "contract/UtilTrU4.h"
#include "testbench/Sweep.h"
#include "testbench/TestBench.h"
#include "tests/support/HostHarness.h"

namespace solvertest {

// The harness with PElectro called on its table, language 9 (English).
class StartedHost {
public:
    explicit StartedHost(const std::vector<qimtest::LibraryEntry>& libraries = qimtest::DefaultLibraries());
    ~StartedHost();
    qimtest::HostHarness host;
};

// A started host on a copy of the sample database in a temporary folder of the
// test's own, removed when the test ends.
class SampleDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    StartedHost started_;
    std::string folder_;
};

// The default libraries with the math library taken from `file`.
std::vector<qimtest::LibraryEntry> LibrariesWithMath(const std::string& file);

// Resistances of the stand-in transistor lines 4..11 (collector, core, emitter,
// B-C and B-E junctions, B-C and B-E capacitances, base), NPN order.
inline constexpr double StandIn[8] = {1.0, 1000.0, 1.0, 1e4, 2e4, 1e12, 1e12, 10.0};

// The complete test circuit with kp17's real generators and ground (entered
// through libkp17.so) and eight resistor lines of kind CodeRes laid out like
// the transistor's lines of `type` (1 NPN, 2 PNP), linked as the bench links
// them. The bench state owns the arrays; DptTest gets a zeroed block.
void BuildStandInCircuit(qimtra::TestBenchState& bench, qimtest::HostHarness& host, int type);

// Node numbers of lines 0..12 (pins 0 and 1) that the NPN and PNP circuits must get.
extern const int NodesNpn[13][2];
extern const int NodesPnp[13][2];

class RecordingSink : public qimtra::MeasureSink {
public:
    std::vector<qimtra::PointTrace> points;
    std::vector<std::vector<qimtra::HyperbolePoint>> hyperboles;
    std::vector<std::u16string> texts;
    std::vector<qimtra::Erreur> errors;
    int64_t terminationChecks = 0;
    int64_t stopAfterChecks = -1;  // TerminationRequested turns true after this many checks

    void TracePoint(const qimtra::PointTrace& point) override { points.push_back(point); }
    void TraceHyperbole(const std::vector<qimtra::HyperbolePoint>& p) override { hyperboles.push_back(p); }
    void EnvoiTexte(const std::u16string& s1) override { texts.push_back(s1); }
    bool TerminationRequested() override
    {
        ++terminationChecks;
        return stopAfterChecks >= 0 && terminationChecks > stopAfterChecks;
    }
    void SendNumberedError(qimtra::Erreur error) override { errors.push_back(error); }

    std::vector<qimtra::PointTrace> Curve(int32_t curve) const;
};

std::string Utf8(const std::u16string& text);

}  // namespace solvertest
