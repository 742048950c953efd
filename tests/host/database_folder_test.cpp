// qimhost finds its database in a folder of any name, given by --db or by
// TABOR_DB_DIR, and says plainly which commands its build lacks. Run as a user
// runs it: its own process (under Wine for the Windows build).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/FilePath.h"
#include "tests/support/FileText.h"
#include "tests/support/HostHarness.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TemporaryFolder.h"

namespace {

const std::string kQimhost = qimtest::BinaryPath(
#ifdef _WIN32
    "qimhost.exe"
#else
    "qimhost"
#endif
);

// A folder whose name holds letters outside ASCII, of Latin and of CJK script.
class OddlyNamedFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent = qimtest::MakeTemporaryFolder("qimhostdb");
        folder = parent + "/Données de test ü 中文";
        std::filesystem::create_directory(platform::PathFromUtf8(folder));
        std::filesystem::copy_file(platform::PathFromUtf8(qimtest::SampleDatabasePath()),
                                   platform::PathFromUtf8(folder + "/DBTrans.xml"));
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(platform::PathFromUtf8(parent), ignored);
    }
    std::string parent, folder;
};

// A program's text with its line ends as "\n" (a Windows program's stderr writes "\r\n").
std::string Lines(std::string text)
{
    std::erase(text, '\r');
    return text;
}

}  // namespace

TEST_F(OddlyNamedFolder, TheDatabaseIsFoundThroughDbAndThroughTheEnvironment)
{
    const qimtest::ProgramRun byOption = qimtest::RunProgram(kQimhost, {"--db", folder, "list"}, {}, {"TABOR_DB_DIR"});
    ASSERT_EQ(byOption.status, 0) << byOption.err;
    EXPECT_NE(byOption.out.find("2N2222A"), std::string::npos) << byOption.out;
    EXPECT_NE(byOption.out.find("BD140"), std::string::npos) << byOption.out;

    const qimtest::ProgramRun byEnvironment = qimtest::RunProgram(kQimhost, {"list"}, {"TABOR_DB_DIR=" + folder});
    ASSERT_EQ(byEnvironment.status, 0) << byEnvironment.err;
    EXPECT_EQ(byEnvironment.out, byOption.out);

    // A stored part of that database, placed and summarised.
    const qimtest::ProgramRun info = qimtest::RunProgram(kQimhost, {"--db=" + folder, "info", "BC547B"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("BC547B"), std::string::npos) << info.out;
}

TEST_F(OddlyNamedFolder, OutputFilesGoIntoIt)
{
    const std::string csv = folder + "/courbes ü 中文.csv";
    const qimtest::ProgramRun curves = qimtest::RunProgram(kQimhost, {"--db", folder, "curves", "1", "--csv", csv});
    ASSERT_EQ(curves.status, 0) << curves.err;
    EXPECT_EQ(qimtest::ReadFile(csv).rfind("ib,vsrc,vce,ic,vbe\n", 0), 0u);
    const std::string card = folder + "/modèle.lib";
    const qimtest::ProgramRun spice = qimtest::RunProgram(kQimhost, {"--db", folder, "spice", "1", "--out", card});
    ASSERT_EQ(spice.status, 0) << spice.err;
    EXPECT_NE(qimtest::ReadFile(card).find(".model"), std::string::npos);
}

TEST(QimhostBuild, SaysPlainlyWhatItLacks)
{
#ifdef _WIN32
    const qimtest::ProgramRun fit =
        qimtest::RunProgram(kQimhost, {"--db", QIM_SOURCE_DIR "/examples", "fit", "datasheet.toml"});
    EXPECT_EQ(fit.status, 1);
    EXPECT_EQ(Lines(fit.err), "qimhost: fit is not part of this build: it has no datasheet fit library (qimfit), which is "
                       "built on Linux only\n");
    const qimtest::ProgramRun plot = qimtest::RunProgram(kQimhost, {"--db", QIM_SOURCE_DIR "/examples", "plot", "1"});
    EXPECT_EQ(plot.status, 1);
    EXPECT_EQ(Lines(plot.err), "qimhost: plot is not part of this build: the figure is drawn with Qt, which this build does "
                        "not have\n");
    EXPECT_EQ(plot.out, "");
#else
    // The Linux build has both: a datasheet it cannot read is a usage error of fit itself.
    const qimtest::ProgramRun fit = qimtest::RunProgram(kQimhost, {"fit", "/no/such/datasheet.toml"});
    EXPECT_EQ(fit.err.find("not part of this build"), std::string::npos) << fit.err;
#endif
}
