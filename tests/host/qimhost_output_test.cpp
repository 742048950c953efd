// What qimhost prints as a user runs it: numbers with SI prefixes, the CSV on
// stdout, quiet and verbose output, progress on a log, saturated points.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/CsvRow.h"
#include "tests/host/RunQimhost.h"
#include "tests/support/CurvesCsv.h"
#include "tests/support/HostHarness.h"
#include "tests/support/LocaleText.h"

using hosttest::Contains;
using hosttest::Outcome;
using hosttest::RunQimhost;

namespace {

class QimhostOutput : public ::testing::Test {
protected:
    void SetUp() override { folder = qimtest::TemporaryDatabaseFolder(); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A small sweep of the sample 2N2222A (record 1): three curves to 2 V.
    Outcome Curves(std::vector<std::string> extra, std::vector<std::string> environment = {},
                   std::vector<std::string> unset = {})
    {
        std::vector<std::string> args{"--db", folder, "curves"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunQimhost(args, environment, unset);
    }
    std::string folder;
};

// Runs qimhost with its stderr on a terminal (a pseudo-terminal) and returns what the terminal received.
std::string StderrOnATerminal(const std::vector<std::string>& args, int* status)
{
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return "";
    const pid_t child = fork();
    if (child == 0) {
        close(master);
        dup2(slave, 2);
        hosttest::ExecQimhost(args);
    }
    close(slave);
    std::string received;
    char chunk[4096];
    for (ssize_t n; (n = read(master, chunk, sizeof chunk)) > 0;)
        received.append(chunk, static_cast<size_t>(n));
    close(master);
    int raw = 0;
    waitpid(child, &raw, 0);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return received;
}

// The Vbe column of each "At Vce = ..." block of a curves report, for the
// curves with a base current. qimhost writes the numbers with the separator of
// the locale it is started in.
std::vector<std::vector<double>> VbeOfEachBlock(const std::string& report)
{
    const char separator = static_cast<char>(qimtest::EnvironmentSeparator());
    auto number = [separator](std::string text, double* value) {
        std::replace(text.begin(), text.end(), separator, '.');
        return !text.empty() && qimtest::ReadCNumber(text, value) == text.size();
    };
    std::vector<std::vector<double>> blocks;
    for (const std::string& line : qimtest::TextLines(report)) {
        if (line.rfind("At Vce = ", 0) == 0) {
            blocks.emplace_back();
            continue;
        }
        // A row: curve, Ib, Ic, Vbe, gain; the other lines do not read as four numbers.
        std::istringstream row(line);
        std::string curve, ib, ic, vbe;
        double curveNumber = 0, ibValue = 0, icValue = 0, vbeValue = 0;
        if (!blocks.empty() && row >> curve >> ib >> ic >> vbe && number(curve, &curveNumber) &&
            number(ib, &ibValue) && number(ic, &icValue) && number(vbe, &vbeValue) && ibValue > 0)
            blocks.back().push_back(vbeValue);
    }
    return blocks;
}

}  // namespace

TEST_F(QimhostOutput, NumbersTakePrefixesAndUnitsAndEitherOptionForm)
{
    const Outcome plain = Curves({"1", "--vce-max", "2", "--ib-step", "0.001", "--ic-max", "0.6"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(Contains(plain.out, "Vce max 2 V, Ic max 0.6 A, Ib max 0.002475 A, Ib step 0.001 A")) << plain.out;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"1", "--vce-max=2000mV", "--ib-step=1m", "--ic-max", "600mA"},
          {"2N2222A", "--vce-max", "2V", "--ib-step", "1mA", "--ic-max=0,6"},
          {"--ib-step", "1 mA", "--ic-max", "0.6A", "2n2222a", "--vce-max", "2e0"},
          {"1", "--vce-max", "2v", "--ib-step", "1000\u00B5A", "--ic-max", "0.6 a", "--temp", "25\u00B0C"},
          {"1", "--vce-max", "2", "--ib-step", "1m", "--ic-max", "0.6", "--temp", "25C"}}) {
        const Outcome run = Curves(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, plain.out) << args.front();
    }
}

TEST_F(QimhostOutput, CsvGoesToStandardOutputAlone)
{
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
    const Outcome run = Curves({"1", "--vce-max", "2", "--ib-step", "1m", "--csv", "-"});
    std::filesystem::current_path(here);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder + "/-"));
    const std::vector<std::string> lines = qimtest::TextLines(run.out);
    ASSERT_GT(lines.size(), 3u * 330u);
    EXPECT_EQ(lines.front(), "ib,vsrc,vce,ic,vbe");
    EXPECT_EQ(qimtest::ReadCurvesCsv(run.out).size(), lines.size() - 1);  // every row five numbers
    // The report a user reads goes to stderr instead.
    EXPECT_TRUE(Contains(run.err, "3 curves, ")) << run.err;
    EXPECT_TRUE(Contains(run.err, "At Vce = 1 V at the pins")) << run.err;

    // So does the note of a chart drawn beside it.
    const Outcome charts = Curves({"1", "--vce-max", "2", "--ib-step", "1m", "--csv", "-", "--png", folder + "/c.png"},
                                  {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_EQ(charts.status, 0) << charts.err;
    EXPECT_EQ(charts.out, run.out);
    EXPECT_TRUE(Contains(charts.err, "charts: " + folder + "/c.png")) << charts.err;
}

TEST_F(QimhostOutput, QuietUnlessVerbose)
{
    const Outcome quiet = Curves({"1", "--vce-max", "2", "--ib-step", "1m"});
    ASSERT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    const Outcome verbose = Curves({"-v", "1", "--vce-max", "2", "--ib-step", "1m"});
    ASSERT_EQ(verbose.status, 0);
    EXPECT_TRUE(Contains(verbose.err, "0132;QimTra.dll; ")) << verbose.err;
    EXPECT_EQ(verbose.out, quiet.out);
    // Errors are always shown.
    std::filesystem::remove(folder + "/DBTrans.xml");
    const Outcome missing = RunQimhost({"--db", folder, "list"});
    EXPECT_TRUE(Contains(missing.err, "0101;QimTra.dll;")) << missing.err;
}

TEST_F(QimhostOutput, QtStaysQuietWithoutARuntimeFolder)
{
    const Outcome run = RunQimhost({"--db", folder, "draw", "1", "--png", folder + "/draw.png"},
                                   {"QT_QPA_PLATFORM=offscreen"}, {"XDG_RUNTIME_DIR"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(folder + "/draw.png"));
    EXPECT_EQ(run.err, "");
}

TEST_F(QimhostOutput, ProgressOnALogIsPlainLinesAndOnlyWhenAsked)
{
    const Outcome silent = Curves({"1", "--vce-max", "2", "--ib-step", "1m"});
    EXPECT_FALSE(Contains(silent.err, "progress")) << silent.err;
    const Outcome forced = Curves({"--progress", "1", "--vce-max", "2", "--ib-step", "1m"});
    ASSERT_EQ(forced.status, 0);
    EXPECT_FALSE(Contains(forced.err, "\r"));
    const std::vector<std::string> lines = qimtest::TextLines(forced.err);
    ASSERT_GE(lines.size(), 11u) << forced.err;
    EXPECT_EQ(lines.front(), "progress   0% curve 1/3");
    EXPECT_TRUE(Contains(forced.err, "progress 100% curve 3/3\n")) << forced.err;
    EXPECT_TRUE(Contains(forced.err, "progress done, 993 points\n")) << forced.err;
    // Each sweep of several temperatures has its own progress.
    const Outcome two = Curves({"--progress", "1", "--vce-max", "2", "--ib-step", "1m", "--temp", "0,50"});
    ASSERT_EQ(two.status, 0) << two.err;
    size_t done = 0;
    for (size_t at = two.err.find("progress done"); at != std::string::npos; at = two.err.find("progress done", at + 1))
        ++done;
    EXPECT_EQ(done, 2u) << two.err;
}

TEST_F(QimhostOutput, ProgressOnATerminalRedrawsOneLine)
{
    int status = -1;
    const std::string terminal =
        StderrOnATerminal({"--db", folder, "curves", "1", "--vce-max", "2", "--ib-step", "1m"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Contains(terminal, "\r[")) << terminal;
    EXPECT_TRUE(Contains(terminal, "] 100% 993 points")) << terminal;
    EXPECT_FALSE(Contains(terminal, "progress ")) << terminal;  // no log lines on a terminal
}

TEST_F(QimhostOutput, SaturatedPointsShowNoGain)
{
    // At 0.2 V the base-collector junction of every conducting curve is forward biased.
    const Outcome run = Curves({"1", "--vce-max", "2", "--ib-step", "1m", "--vce-typ", "0.2"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = qimtest::TextLines(run.out);
    std::vector<std::string> rows;
    for (size_t k = 0; k < lines.size(); ++k)
        if (lines[k].starts_with("At Vce = 0.2 V at the pins"))
            rows.assign(lines.begin() + static_cast<long>(k) + 2, lines.end());
    ASSERT_EQ(rows.size(), 3u) << run.out;
    EXPECT_TRUE(rows[0].ends_with(" 0")) << rows[0];  // no base current: no current either
    for (size_t k = 1; k < 3; ++k)
        EXPECT_TRUE(rows[k].ends_with("\u2014")) << rows[k];

    // At 1 V they are active, and the gain is Ic/Ib.
    const Outcome active = Curves({"1", "--vce-max", "2", "--ib-step", "1m"});
    EXPECT_FALSE(Contains(active.out, "\u2014")) << active.out;
}

TEST_F(QimhostOutput, SeveralTemperaturesGiveOneSweepEachAndATemperatureColumn)
{
    const Outcome run = Curves({"1", "--vce-max", "2", "--ib-step", "1m", "--temp", "-40,25,125", "--csv", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> rows = qimtest::TextLines(run.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "ib,vsrc,vce,ic,vbe,temp");
    // Every row ends with its sweep's temperature, the sweeps in the order given.
    std::vector<std::string> order;
    size_t perTemperature = 0;
    for (size_t k = 1; k < rows.size(); ++k) {
        const std::string temperature = rows[k].substr(rows[k].rfind(',') + 1);
        if (order.empty() || order.back() != temperature)
            order.push_back(temperature);
        perTemperature += temperature == "25" ? 1 : 0;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"-40", "25", "125"}));
    EXPECT_EQ(rows.size() - 1, 3 * perTemperature);
    // The report (on stderr beside the CSV): one block per temperature, Vbe falling as it warms.
    for (const char* heading : {"At Vce = 1 V, -40 C at the pins", "At Vce = 1 V, 25 C at the pins", "At Vce = 1 V, 125 C at the pins"})
        EXPECT_TRUE(Contains(run.err, heading)) << heading << "\n" << run.err;
    const std::vector<std::vector<double>> vbe = VbeOfEachBlock(run.err);
    ASSERT_EQ(vbe.size(), 3u) << run.err;
    ASSERT_EQ(vbe[0].size(), 2u) << run.err;  // the curves at 1 mA and 2 mA
    for (size_t block = 1; block < vbe.size(); ++block) {
        ASSERT_EQ(vbe[block].size(), vbe[0].size()) << run.err;
        for (size_t curve = 0; curve < vbe[0].size(); ++curve)
            EXPECT_LT(vbe[block][curve], vbe[block - 1][curve]) << "block " << block << ", curve " << curve;
    }

    // One temperature, or none, keeps the five columns.
    const Outcome one = Curves({"1", "--vce-max", "2", "--ib-step", "1m", "--temp", "125", "--csv", "-"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(qimtest::TextLines(one.out).front(), "ib,vsrc,vce,ic,vbe");
    EXPECT_TRUE(Contains(one.err, "At Vce = 1 V at the pins")) << one.err;
}

TEST_F(QimhostOutput, TemperaturesOutsideTheModelsRangeAreRefusedBeforeAnySweep)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"1", "--temp", "-40,1500"}, "--temp must be above -273.15 and at most 1000, not 1500"},
        {{"1", "--temp=-273.15"}, "--temp must be above -273.15"},
        {{"1", "--temp", "-300,25"}, "--temp must be above -273.15 and at most 1000, not -300"},
        {{"1", "--temp", "25,"}, "--temp needs a number"},
        {{"1", "--temp", "25,125", "--png", "x.png"}, "--png draws the charts of one temperature, not of 2"},
    };
    for (const Case& c : cases) {
        const Outcome run = Curves(c.args);
        EXPECT_EQ(run.status, 2) << c.message << "\n" << run.err;
        EXPECT_TRUE(Contains(run.err, c.message)) << c.message << "\n" << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
}

TEST(CsvRow, WritesEveryNumberAsPrintfsNineDigitGeneralFormat)
{
    const double values[] = {0.0,     -0.0,      1.0,          -1.5,           0.1,         1e-5,
                             1e-4,    123456789, 1234567890.0, 999999999.5,    1e21,        1e-300,
                             4.9e-324, 1.7976931348623157e308, 0.000123456789012, 2.5e-7, 39.8784195,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (const double v : values) {
        qimhost::CsvRow row;
        row << v << -v;
        char expected[128];
        std::snprintf(expected, sizeof expected, "%.9g,%.9g\n", v, -v);
        EXPECT_EQ(row.Line(), std::string_view(expected)) << v;
    }
}

// The nine digits are rounded from the shortest text of the value: every way
// that could differ from printf, on many values of each kind.
TEST(CsvRow, NineDigitsAgreeWithPrintfOnEveryKindOfValue)
{
    std::mt19937_64 random(20261224);
    std::vector<double> values;
    // Any bit pattern: mostly values of 16 or 17 shortest digits, some subnormal.
    for (int k = 0; k < 200000; ++k) {
        const uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
    }
    // Short decimals of 1 to 12 digits, halfway points between two nine-digit
    // texts (ten digits ending in 5) and their neighbours, carries into a new
    // power of ten, and the whole exponent range of the fixed form's edges.
    std::uniform_int_distribution<int> digits(1, 12), exponent(-320, 308);
    for (int k = 0; k < 100000; ++k) {
        const int n = digits(random);
        uint64_t mantissa = random() % 1000000000000ull;
        for (int d = n; d < 12; ++d)
            mantissa /= 10;
        if (k % 3 == 0)
            mantissa = mantissa / 10 * 10 + 5;
        if (k % 7 == 0)
            mantissa = 9999999995ull;
        char text[64];
        std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(mantissa), exponent(random));
        const double v = std::strtod(text, nullptr);
        values.push_back(v);
        values.push_back(std::nextafter(v, 0.0));
        values.push_back(std::nextafter(v, HUGE_VAL));
    }
    // Any bits between 1e-30 and 1e12, where the sweep's currents and voltages
    // lie and the digits come from integers alone.
    std::uniform_real_distribution<double> decade(-30.0, 12.0);
    for (int k = 0; k < 200000; ++k) {
        const double v = std::pow(10.0, decade(random));
        values.push_back(k % 2 == 0 ? v : -v);
    }
    for (int e = -330; e <= 308; ++e)
        for (const double m : {1.0, 9.999999995, 9.9999999949, 9.99999999501})
            values.push_back(m * std::pow(10.0, e));
    values.push_back(std::numeric_limits<double>::min());
    values.push_back(std::nextafter(std::numeric_limits<double>::min(), 0.0));
    int differences = 0;
    for (const double v : values) {
        qimhost::CsvRow row;
        row << v;
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.9g\n", v);
        if (row.Line() != std::string_view(expected) && ++differences <= 10)
            ADD_FAILURE() << "%.9g of " << std::hexfloat << v << ": " << expected << " but " << row.Line();
    }
    EXPECT_EQ(differences, 0) << "of " << values.size() << " values";
}
