/*
 * Runs the host program as a separate process against a small database written for each test, and
 * checks its exit status and the text on stdout. The fixture writes five records, two usable
 * transistors and three that cannot be simulated, and deletes the folder afterwards. Both tests go
 * through one helper that puts the database option in front of the command's own words. The
 * statuses keep three outcomes apart: 0 for success, 1 for a record that is not ready, 2 for a
 * usage error.
 */
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "tests/components/ComponentFixture.h"
#include "tests/support/RunProgram.h"

using namespace comptest;

namespace {

using Outcome = qimtest::ProgramRun;

// Runs qimhost of this build on the database in `folder`; the plug-in's lines
// on stderr are kept apart from the stdout that the tests read.
Outcome Qimhost(const std::string& folder, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"--db", folder});
    return qimtest::RunProgram(qimtest::BinaryPath("qimhost"), arguments);
}

class HostCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(qimtest::BinaryPath("qimhost"))) << "qimhost is not built";
        // The order matters, because the tests address records by position from 1: record 3 is
        // NOGAIN, 4 is INFINITE and 5 is NEGATIVE. The print test also expects the names in this
        // order.
        folder_ = WriteDatabase({Npn("2N2222A"), Pnp("2N2907A"), With(Npn("NOGAIN"), 30, 0),
                                 With(Npn("INFINITE"), 36, std::numeric_limits<double>::infinity()),
                                 With(Npn("NEGATIVE"), 2, -1e23)});
    }
    void TearDown() override
    {
        // The overload taking an error_code does not throw on a file system error, so a failed
        // clean-up cannot fail the test.
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    std::string folder_;
};

}  // namespace

TEST_F(HostCommands, InfoPlacesTheRecordAndPrintsItsSummaryAndLeads)
{
    const Outcome pnp = Qimhost(folder_, {"info", "2"});
    EXPECT_EQ(pnp.status, 0) << pnp.out << pnp.err;
    EXPECT_EQ(pnp.out.rfind("Record 2: PNP 2N2907A;Is0=", 0), 0u) << pnp.out;
    EXPECT_NE(pnp.out.find("A;BF=216.396943776243;BR=5.24143118512246;\n"), std::string::npos) << pnp.out;
    EXPECT_NE(pnp.out.find("MakeCompo: ready for simulation\n"), std::string::npos);
    EXPECT_NE(pnp.out.find("Leads: pin 0 (emitter) = 1, pin 1 (base) = 2, pin 2 (collector) = 3\n"),
              std::string::npos)
        << pnp.out;

    // Record 3 has field 30 set to 0. The command still prints its report on stdout, but the
    // status becomes 1.
    const Outcome refused = Qimhost(folder_, {"info", "3"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("MakeCompo: not ready: !Error Data[30]=0\n"), std::string::npos) << refused.out;
    // A record that cannot be simulated says why, with the field's name and value.
    const Outcome infinite = Qimhost(folder_, {"info", "4"});
    EXPECT_EQ(infinite.status, 1);
    EXPECT_NE(infinite.out.find("MakeCompo: not ready: record 4 cannot be simulated: field 36 NiC = inf, "
                                "not a finite number\n"),
              std::string::npos)
        << infinite.out;
    const Outcome negative = Qimhost(folder_, {"info", "5"});
    EXPECT_EQ(negative.status, 1);
    EXPECT_NE(negative.out.find("MakeCompo: not ready: record 5 cannot be simulated: field 2 NB = -1e+23, "
                                "a doping cannot be negative\n"),
              std::string::npos)
        << negative.out;
    EXPECT_EQ(negative.out.find("ready for simulation"), std::string::npos) << negative.out;

    // By name too; a number beyond the stored ones is a usage error, as 0 is.
    EXPECT_EQ(Qimhost(folder_, {"info", "2N2907A"}).out, pnp.out);
    // Five records are stored, so 6 is the first number past the end.
    EXPECT_EQ(Qimhost(folder_, {"info", "6"}).status, 2);
    EXPECT_EQ(Qimhost(folder_, {"info", "0"}).status, 2);
    EXPECT_EQ(Qimhost(folder_, {"info"}).status, 2);
}

TEST_F(HostCommands, PrintListsTheHeadingTheNamesAndTheIdentity)
{
    const Outcome run = Qimhost(folder_, {"print"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Components QimTra: Transistor:\n2N2222A\n2N2907A\nNOGAIN\nINFINITE\nNEGATIVE\n"
              "QimTra QimTra developers V16.0 https://qimtra.example/ Composant Transistor\n");
}
