// The outputs that speed work must keep: the default sweep's CSV of every
// sample record, and the Newton iterations of its every point. Speed work may
// reorder the arithmetic, so a CSV number may move, but by no more than 1e-9
// of its golden value (or 1e-18 absolute, for the currents near zero): the
// golden CSVs are kept whole in golden/curves/ and compared number by number
// with that tolerance; the header, the rows and the columns exactly. The
// iterations of each point and the other outputs (the listing) are kept as
// their length and a 64-bit FNV-1a digest in a golden file beside this test,
// and compared exactly.
//
// The golden files are rewritten only on purpose, after a change that is meant
// to change the outputs (a refit of examples/DBTrans.xml, a new model law):
//     QIM_GOLDEN_UPDATE=1 build/bin/golden_tests
// (its tests report themselves skipped: such a run compares nothing), then
// review and commit tests/golden/ with the change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "contract/HostTools.h"
#include "contract/PluginExports.h"
#include "family/tabor/Database.h"
#include "platform/Text.h"
#include "tests/host/RunQimhost.h"
#include "tests/support/FileText.h"
#include "tests/support/HostHarness.h"
#include "tests/support/TemporaryFolder.h"

QIM_EXPORT QimTraCurvesFn QimTraCurves;

namespace {

const std::string kGoldenFolder = std::string(QIM_SOURCE_DIR) + "/tests/golden/";

std::string Digest(const std::string& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    char text[48];
    std::snprintf(text, sizeof text, "%zu %016llx", bytes.size(), static_cast<unsigned long long>(hash));
    return text;
}

bool Updating()
{
    const char* flag = std::getenv("QIM_GOLDEN_UPDATE");
    return flag != nullptr && std::string(flag) == "1";
}

// The golden file: one "key length digest" line per output.
class GoldenFile {
public:
    explicit GoldenFile(std::string name) : path_(kGoldenFolder + name)
    {
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#')
                continue;
            const size_t space = line.find(' ');
            entries_[line.substr(0, space)] = line.substr(space + 1);
        }
    }
    // Compares `bytes` with the golden entry `key`; an update run records them instead.
    void Check(const std::string& key, const std::string& bytes)
    {
        const std::string digest = Digest(bytes);
        if (Updating()) {
            entries_[key] = digest;
            return;
        }
        const auto found = entries_.find(key);
        ASSERT_NE(found, entries_.end()) << key << " has no golden entry in " << path_;
        EXPECT_EQ(digest, found->second) << key << " differs from its golden output (" << path_ << ")";
    }
    // The end of a test's checks. An update run rewrites the file with what it
    // recorded and is reported skipped, never passed: it compared nothing. A run
    // that failed before its end rewrites nothing.
    void Finish()
    {
        if (!Updating())
            return;
        std::string text = "# key, length in bytes, FNV-1a 64 digest; regenerate only on purpose:\n"
                           "#     QIM_GOLDEN_UPDATE=1 build/bin/golden_tests\n";
        for (const auto& [key, value] : entries_)
            text += key + ' ' + value + '\n';
        qimtest::WriteFile(path_, text);
        GTEST_SKIP() << "golden file rewritten, nothing compared: " << path_;
    }

private:
    std::string path_;
    std::map<std::string, std::string> entries_;
};

// How far a CSV number may move from its golden value.
constexpr double kRelativeTolerance = 1e-9;
constexpr double kAbsoluteTolerance = 1e-18;  // A: currents at zero base current are about 1e-14

bool WithinTolerance(double value, double golden)
{
    return std::fabs(value - golden) <= std::max(kRelativeTolerance * std::fabs(golden), kAbsoluteTolerance);
}

std::vector<std::string> Fields(const std::string& row)
{
    std::vector<std::string> fields;
    std::istringstream in(row);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    return fields;
}

// The CSV against the golden one: the same header, rows and columns, and each
// number within the tolerance of the golden number.
::testing::AssertionResult SameCsvWithinTolerance(const std::string& csv, const std::string& golden)
{
    const std::vector<std::string> rows = qimtest::TextLines(csv), goldenRows = qimtest::TextLines(golden);
    if (rows.size() != goldenRows.size())
        return ::testing::AssertionFailure() << rows.size() << " rows instead of " << goldenRows.size();
    if (rows.empty() || rows[0] != goldenRows[0])
        return ::testing::AssertionFailure() << "the header differs from the golden one";
    for (size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> fields = Fields(rows[r]), goldenFields = Fields(goldenRows[r]);
        if (fields.size() != goldenFields.size())
            return ::testing::AssertionFailure() << "row " << r << " has " << fields.size() << " columns instead of "
                                                 << goldenFields.size();
        for (size_t c = 0; c < fields.size(); ++c) {
            char* end = nullptr;
            const double value = std::strtod(fields[c].c_str(), &end);
            const bool number = end != fields[c].c_str() && *end == '\0';
            const double expected = std::strtod(goldenFields[c].c_str(), nullptr);
            if (!number || !WithinTolerance(value, expected))
                return ::testing::AssertionFailure()
                       << "row " << r << ", column " << c + 1 << ": " << fields[c] << " against the golden "
                       << goldenFields[c] << " (tolerance 1e-9 relative, 1e-18 absolute)";
        }
    }
    return ::testing::AssertionSuccess();
}

// Compares a CSV with the golden CSV `name` in golden/curves/; an update run
// writes it instead.
void CheckCsv(const std::string& name, const std::string& csv)
{
    const std::string path = kGoldenFolder + "curves/" + name + ".csv";
    if (Updating()) {
        std::filesystem::create_directories(kGoldenFolder + "curves");
        qimtest::WriteFile(path, csv);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << name << " has no golden CSV " << path;
    EXPECT_TRUE(SameCsvWithinTolerance(csv, qimtest::ReadFile(path))) << name << " against " << path;
}

// The Newton iterations of every point of the record's default sweep, one per
// line, as `qimhost curves` sweeps it (the same settings), in this process.
std::string IterationsOfEveryPoint(int record)
{
    qimtest::HostHarness host;
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    const std::string folder = qimtest::TemporaryDatabaseFolder();
    host.SetDatabaseFolder(folder);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QimCurvesSettings settings{record, nan, nan, nan, nan, nan, nan};
    std::string iterations;
    QimCurvesCallbacks callbacks{&iterations, nullptr,
                                 [](void* c, const QimCurvesPoint* p) {
                                     *static_cast<std::string*>(c) += std::to_string(p->iterations) + '\n';
                                 },
                                 nullptr, nullptr};
    QimCurvesResult result{};
    EXPECT_TRUE(QimTraCurves(&host.table, &host.parameters, &settings, &callbacks, &result));
    EXPECT_TRUE(result.completed);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return iterations;
}

std::string RecordKey(int record)
{
    return "record-" + (record < 10 ? "0" + std::to_string(record) : std::to_string(record));
}

}  // namespace

TEST(Golden, TheDefaultSweepOfEverySampleRecordWritesTheGoldenCsvWithinTolerance)
{
    const std::string folder = qimtest::TemporaryDatabaseFolder();
    for (int record = 1; record <= 10; ++record) {
        SCOPED_TRACE(record);
        const hosttest::Outcome run =
            hosttest::RunQimhost({"--db", folder, "curves", std::to_string(record), "--csv", "-"});
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_GT(run.out.size(), 1000u);
        CheckCsv(RecordKey(record), run.out);
    }
    // Two other temperatures of the first record, with the CSV's temperature column.
    const hosttest::Outcome temperatures =
        hosttest::RunQimhost({"--db", folder, "curves", "1", "--temp", "-40,125", "--csv", "-"});
    ASSERT_EQ(temperatures.status, 0) << temperatures.err;
    CheckCsv("record-01-at-minus40-and-125C", temperatures.out);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (Updating())
        GTEST_SKIP() << "golden CSVs rewritten, nothing compared: " << kGoldenFolder << "curves/";
}

TEST(Golden, EveryPointOfTheDefaultSweepTakesTheGoldenNewtonIterations)
{
    GoldenFile golden("iterations.golden");
    for (int record = 1; record <= 10; ++record) {
        SCOPED_TRACE(record);
        golden.Check(RecordKey(record), IterationsOfEveryPoint(record));
    }
    golden.Finish();
}

TEST(Golden, TheToleranceTellsAMovedNumberFromAChangedOne)
{
    const std::string golden = "ib,vce,ic\n0,0.5,1e-14\n0.001,1,0.25\n";
    EXPECT_TRUE(SameCsvWithinTolerance(golden, golden));
    EXPECT_TRUE(SameCsvWithinTolerance("ib,vce,ic\n0,0.5,1.0000000005e-14\n0.001,1,0.2500000002\n", golden));
    EXPECT_FALSE(SameCsvWithinTolerance("ib,vce,ic\n0,0.5,1e-14\n0.001,1,0.2500001\n", golden));
    EXPECT_FALSE(SameCsvWithinTolerance("ib,vce,ic\n0,0.5,1.1e-14\n0.001,1,0.25\n", golden));
    EXPECT_FALSE(SameCsvWithinTolerance("ib,vce,ic\n0,0.5,1e-14\n", golden));
    EXPECT_FALSE(SameCsvWithinTolerance("ib,vce,ic,vbe\n0,0.5,1e-14,0\n0.001,1,0.25,0\n", golden));
    EXPECT_FALSE(SameCsvWithinTolerance("ib,vce,ic\n0,0.5,nan\n0.001,1,0.25\n", golden));
}

namespace {

// 10,000 records: the sample's, repeated in order, each named after its
// source and its number ("2N2222A-1", ...), in a folder of their own.
std::string TenThousandRecords()
{
    tabor::Database sample;
    std::string error;
    EXPECT_TRUE(tabor::LoadDatabase(qimtest::SampleDatabasePath(), &sample, &error)) << error;
    tabor::Database large;
    for (int k = 0; k < 10000 && !sample.records.empty(); ++k) {
        tabor::Record record = sample.records[static_cast<size_t>(k) % sample.records.size()];
        record.name += platform::FromUtf8("-" + std::to_string(k + 1));
        large.records.push_back(std::move(record));
    }
    const std::string folder = qimtest::MakeTemporaryFolder("qimtest");
    qimtest::WriteFile(folder + "/DBTrans.xml", tabor::SerializeDatabase(large));
    return folder;
}

}  // namespace

TEST(Golden, ListAndPrintOfTenThousandRecords)
{
    const std::string folder = TenThousandRecords();
    GoldenFile golden("listing.golden");
    const hosttest::Outcome list = hosttest::RunQimhost({"--db", folder, "list"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(hosttest::Contains(list.out, "10000  ")) << list.out.substr(0, 200);
    golden.Check("list-10000", list.out);
    const hosttest::Outcome print = hosttest::RunQimhost({"--db", folder, "print"});
    golden.Check("print-10000", print.out);
    golden.Check("print-10000-messages", print.err + "exit " + std::to_string(print.status));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    golden.Finish();
}
