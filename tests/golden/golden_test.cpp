// The outputs that speed work must leave byte for byte as they are: the
// default sweep's CSV of every sample record. Each output is kept as its
// length and a 64-bit FNV-1a digest in a golden file beside this test.
//
// The golden file is rewritten only on purpose, after a change that is meant
// to change the outputs (a refit of examples/DBTrans.xml, a new model law):
//     QIM_GOLDEN_UPDATE=1 build/bin/golden_tests
// (its tests report themselves skipped: such a run compares nothing), then
// review and commit tests/golden/*.golden with the change.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "family/tabor/Database.h"
#include "platform/Text.h"
#include "tests/host/RunQimhost.h"
#include "tests/support/FileText.h"
#include "tests/support/HostHarness.h"
#include "tests/support/TemporaryFolder.h"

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

}  // namespace

TEST(Golden, TheDefaultSweepOfEverySampleRecordWritesTheSameCsv)
{
    const std::string folder = qimtest::TemporaryDatabaseFolder();
    GoldenFile golden("curves.golden");
    for (int record = 1; record <= 10; ++record) {
        SCOPED_TRACE(record);
        const hosttest::Outcome run =
            hosttest::RunQimhost({"--db", folder, "curves", std::to_string(record), "--csv", "-"});
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_GT(run.out.size(), 1000u);
        golden.Check("record-" + (record < 10 ? "0" + std::to_string(record) : std::to_string(record)), run.out);
    }
    // Two other temperatures of the first record, with the CSV's temperature column.
    const hosttest::Outcome temperatures =
        hosttest::RunQimhost({"--db", folder, "curves", "1", "--temp", "-40,125", "--csv", "-"});
    ASSERT_EQ(temperatures.status, 0) << temperatures.err;
    golden.Check("record-01-at-minus40-and-125C", temperatures.out);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    golden.Finish();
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
