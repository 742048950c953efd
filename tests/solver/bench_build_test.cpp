// Building the bench circuit against odd library tables, the activation's
// default settings, and qimhost's curves command end to end.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "plugin/ModuleState.h"
#include "testbench/ImportValues.h"
#include "testbench/TestBench.h"
#include "tests/solver/BenchFixture.h"
#include "tests/support/FileText.h"
#include "tests/support/LocaleText.h"
#ifndef _WIN32
#include "tests/support/RunProgram.h"
#endif
#include "tests/support/TemporaryFolder.h"
#include "platform/Program.h"

namespace {

using qimtest::LibraryEntry;

// Builds record 1 with the given table; returns the result and the host's lines.
struct BuildOutcome {
    // Copies taken while the circuit still exists, so the tests can check them after BuildWith has
    // released it.
    bool built;
    std::vector<std::string> lines;
    uint16_t components, lastLine;
};

// Starts a host with the given table, imports record 1, builds its circuit and tears everything
// down again. A failed build takes the same path as a good one, release included, so the counts
// show how far it got.
BuildOutcome BuildWith(const std::vector<LibraryEntry>& libraries)
{
    solvertest::StartedHost started(libraries);
    const std::string folder = qimtest::TemporaryDatabaseFolder();
    // The database folder is set only when the table gave tabor.dll a handle.
    if (started.host.Handle(u"tabor.dll") != 0)
        started.host.SetDatabaseFolder(folder);
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
    // returning BuildOutcome cannot do.
    EXPECT_TRUE(qimtra::ImportRecord(1));
    // Drops the lines written by start-up and import, so the outcome holds only what the build
    // itself reports.
    started.host.window.Clear();
    qimtra::TestBenchState bench;
    const bool built =
        qimtra::BuildTestCircuit(bench, started.host.owner.Handle(), &started.host.table, &started.host.parameters, 1, 9);
    // Must come before ReleaseTestCircuit, since the counts are read from the bench.
    BuildOutcome out{built, started.host.window.LinesUtf8(), bench.NbCompoTest, bench.LigneTest};
    qimtra::ReleaseTestCircuit(bench);
    std::filesystem::remove_all(folder);
    return out;
}

// The default table without the entries of that exact name; the others keep their order, and an
// unknown name leaves the table whole.
std::vector<LibraryEntry> Without(std::u16string_view name)
{
    std::vector<LibraryEntry> libraries;
    for (const LibraryEntry& library : qimtest::DefaultLibraries())
        if (library.name != name)
            libraries.push_back(library);
    return libraries;
}

TEST(BenchBuild, NoGeneratorLibraryIsError40)
{
    const BuildOutcome out = BuildWith(Without(u"kp17.dll"));
    EXPECT_FALSE(out.built);
    // Fatal, because the next line indexes the first element.
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0], "0101;QimTra.dll;Handle=0, error = 40");
    EXPECT_EQ(out.components, 0);
}

TEST(BenchBuild, NoOwnLibraryIsError43)
{
    const BuildOutcome out = BuildWith(Without(u"qimtra.dll"));
    EXPECT_FALSE(out.built);
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0], "0101;QimTra.dll;Handle=0, error = 43");
    EXPECT_EQ(out.components, 2);  // both generators were entered
    EXPECT_EQ(out.lastLine, 4);
}

TEST(BenchBuild, GeneratorLibraryWithoutMakeCompoIsError41)
{
    std::vector<LibraryEntry> libraries = qimtest::DefaultLibraries();
    // Overwrites the last entry, so kp17.dll has to stay last in DefaultLibraries(). The math
    // library loads, so the handle is good and the build gets past error 40 to the lookup of
    // MakeCompo.
    libraries.back() = {u"kp17.dll", platform::SharedLibraryFile("quorvis"), CodeRes};
    const BuildOutcome out = BuildWith(libraries);
    EXPECT_FALSE(out.built);
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0], "0101;QimTra.dll;MakeCompo=nil, error = 41");
}

TEST(BenchBuild, TheHostsOwnEntryWithoutKindIsPassedOver)
{
    // As qimhost's table begins: its own entry, loaded, with kind 0.
    std::vector<LibraryEntry> libraries = qimtest::DefaultLibraries();
    // Put first, so a search of the table from its start meets this entry before the real
    // libraries.
    libraries.insert(libraries.begin(), LibraryEntry{u"qimhost", "", 0});
    const BuildOutcome out = BuildWith(libraries);
    EXPECT_TRUE(out.built);
    EXPECT_TRUE(out.lines.empty());
    EXPECT_EQ(out.components, 3);
    EXPECT_EQ(out.lastLine, 12);
}

struct DefaultsCase {
    const char* name;
    double dpt31, dpt45, dpt21, dpt22, dpt33, betaF;
    double icMaxi, vceMaxi;
};

class BenchDefaultsTest : public ::testing::TestWithParam<DefaultsCase> {};

TEST_P(BenchDefaultsTest, ActivationValues)
{
    const DefaultsCase& c = GetParam();
    // Entries not set below stay 0, which is how a case says that nothing is stored.
    double Dpt[67] = {};
    Dpt[31] = c.dpt31;
    Dpt[45] = c.dpt45;
    Dpt[21] = c.dpt21;
    Dpt[22] = c.dpt22;
    Dpt[33] = c.dpt33;
    Dpt[43] = c.betaF;
    Dpt[26] = 100;
    Dpt[27] = 30;
    Dpt[35] = 0.5;
    const qimtra::BenchDefaults d = qimtra::ComputeDefaults(Dpt);
    EXPECT_DOUBLE_EQ(d.settings.IcMaxi, c.icMaxi);
    // Exact, because the derived voltages lose their fraction: 15.77 gives 15 and 16.31 gives 16.
    EXPECT_EQ(d.settings.VceMaxi, c.vceMaxi);
    EXPECT_DOUBLE_EQ(d.settings.IbMaxi, c.icMaxi / c.betaF);
    // A twentieth of the largest base current: with 0.6 A and a gain of 100, IbMaxi is 6 mA and
    // the step 0.3 mA.
    EXPECT_DOUBLE_EQ(d.settings.PasIb, c.icMaxi / c.betaF / 20);
    EXPECT_EQ(d.settings.VceTyp, 1.0);
    EXPECT_EQ(d.settings.Tempe, 25.0);
    EXPECT_EQ(d.UA, 100.0);
    EXPECT_EQ(d.UB, 30.0);
    EXPECT_EQ(d.PMax, 0.5);
}

// 50 / 101^(1/4) = 50 / 3.170 = 15.77; 40 / 217.4^(1/6) = 40 / 2.452 = 16.31.
INSTANTIATE_TEST_SUITE_P(
    Cases, BenchDefaultsTest,
    ::testing::Values(DefaultsCase{"saturationCurrentScale", 0, 1e-14, 50, 4, 0, 100, 2.6489e-4, 15},
                      DefaultsCase{"ratedCurrent", 0.6, 1e-14, 40, 6, 0, 216.4, 0.6, 16},
                      DefaultsCase{"ratedVceo", 0.6, 0, 0, 6, 45, 100, 0.6, 45},
                      DefaultsCase{"nothingStored", 0.6, 0, 0, 6, 0, 100, 0.6, 70}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// qimhost run as a user does (POSIX program runner); the Windows qimhost's
// curves are compared with this build's by .ci/windows.sh.
TEST(QimhostCurves, WritesEveryPointAndTheTable)
{
    // A folder of this run's own: parallel runs and builds never share the file.
    const std::string folder = qimtest::MakeTemporaryFolder("qimtest");
    const std::string csv = folder + "/curves.csv";
    const qimtest::ProgramRun run =
        qimtest::RunProgram(qimtest::BinaryPath("qimhost"),
                            {"--db", std::string(QIM_SOURCE_DIR) + "/examples", "curves", "2", "--vce-max", "5",
                             "--ib-step", "2e-5", "--ib-max", "5e-5", "--csv", csv});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Vce max 5 V"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("3 curves"), std::string::npos) << run.out;
    const std::vector<std::string> lines = qimtest::TextLines(qimtest::ReadFile(csv));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ib,vsrc,vce,ic,vbe");
    int rows = 0;
    // Below any base current of the sweep, so the first row counts as a new curve.
    double lastIb = -1;
    int curvesSeen = 0;
    for (size_t k = 1; k < lines.size(); ++k) {
        double ib = 0, vsrc = 0, vce = 0, ic = 0, vbe = 0;
        ASSERT_TRUE(qimtest::ReadCsvNumbers(lines[k], {&ib, &vsrc, &vce, &ic, &vbe})) << lines[k];
        // Counts changes of ib, not distinct values: the total is right only if the rows are
        // grouped by curve and ib repeats exactly along each one.
        if (ib != lastIb)
            ++curvesSeen;
        lastIb = ib;
        ++rows;
    }
    // Three curves (0, 2e-5, 4e-5 A) of 0, d, ... 5 V (d = 5/329) and the point at 1 V.
    EXPECT_EQ(curvesSeen, 3);
    // The summed steps may just overshoot 5 V and lose the last grid point. A curve then has 329
    // grid points and the one at 1 V, 330 in all, otherwise 331; three curves give 990 to 993
    // rows.
    EXPECT_GE(rows, 3 * 330);
    EXPECT_LE(rows, 3 * 331);
    std::filesystem::remove_all(folder);
}
#endif

}  // namespace
