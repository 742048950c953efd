// Stored names with control characters (a newline, a carriage return, an
// escape sequence) as every command prints them: escaped, one line per name,
// the listing's lines where they belong, and the stored name unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host/RunQimhost.h"
#include "tests/support/HostHarness.h"

namespace {

using hosttest::Contains;
using hosttest::ReadFile;
using hosttest::RunQimhost;

// Splits at newlines and leaves them out; a carriage return stays in its line. Text after the last
// newline is dropped, so "a\nb\n" gives a and b, but "a\nb" gives a alone.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

class ShownNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = qimtest::TemporaryDatabaseFolder();
        std::string xml = ReadFile(Database());
        const std::string first = "<name>2N2222A</name>";
        const size_t at = xml.find(first);
        // A fatal failure here skips the test body. Without it, replace would throw on npos.
        ASSERT_NE(at, std::string::npos);
        // The line breaks are character references because an XML reader turns a bare carriage
        // return into a newline. The escape character is a raw byte, as XML 1.0 allows no
        // reference to it.
        xml.replace(at, first.size(), "<name>2N&#10;2222A&#13;\x1b[31mred</name>");
        // The unnamed stream is closed at the end of this statement, so the next line reads the
        // complete file.
        std::ofstream(Database(), std::ios::binary) << xml;
        stored_ = ReadFile(Database());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string Database() const { return folder_ + "/DBTrans.xml"; }
    hosttest::Outcome Qimhost(const std::vector<std::string>& args) const
    {
        std::vector<std::string> all{"--db", folder_};
        all.insert(all.end(), args.begin(), args.end());
        return RunQimhost(all);
    }

    static constexpr const char* kShown = "2N\\n2222A\\r\\x1B[31mred";
    std::string folder_, stored_;
};

TEST_F(ShownNames, ListShowsEachNameOnItsLine)
{
    const auto list = Qimhost({"list"});
    ASSERT_EQ(list.status, 0) << list.err;
    // The heading is lines[0], so record k is at lines[k]. Finding record 2 at lines[2] shows that
    // the newline in the first name did not start a line.
    const std::vector<std::string> lines = Lines(list.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], std::string("   1  ") + kShown);
    EXPECT_TRUE(Contains(lines[2], "   2  ")) << list.out;
    EXPECT_EQ(list.out.find('\r'), std::string::npos);
    EXPECT_EQ(list.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(ReadFile(Database()), stored_);  // the name itself is as it was stored
}

TEST_F(ShownNames, PrintKeepsOneLineForEachRecord)
{
    const auto list = Qimhost({"list"});
    const size_t records = Lines(list.out).size() - 1;
    const auto print = Qimhost({"print"});
    ASSERT_EQ(print.status, 0) << print.err;
    const std::vector<std::string> lines = Lines(print.out);
    EXPECT_EQ(lines.size(), records + 2);  // the heading, the names, the identity line
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], kShown);
}

TEST_F(ShownNames, InfoIsOneLineWithTheNameEscaped)
{
    const auto info = Qimhost({"info", "1"});
    ASSERT_EQ(info.status, 0) << info.err;
    const std::vector<std::string> lines = Lines(info.out);
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(lines[0].rfind(std::string("Record 1: NPN ") + kShown + ";Is0=", 0), 0u) << info.out;
    EXPECT_EQ(lines.size(), 3u) << info.out;  // the summary, MakeCompo, the leads
}

TEST_F(ShownNames, FitShowsTheNameItAddsEscaped)
{
    const std::string examples = std::filesystem::path(qimtest::SampleDatabasePath()).parent_path().string();
    const std::string sheet = folder_ + "/q.toml";
    std::string text = ReadFile(examples + "/datasheets/BC547B.toml");
    // The search includes the newline before the key, so it matches only at a line's start; + 1
    // keeps that newline in the text.
    const size_t name = text.find("\nname = \"") + 1;
    text.replace(name, text.find('\n', name) - name, "name = \"Q\\n1\\u001b[0m\"");  // TOML's escapes
    std::ofstream(sheet, std::ios::binary) << text;
    const auto fit = Qimhost({"fit", sheet, "--add"});
    ASSERT_EQ(fit.status, 0) << fit.err;
    EXPECT_TRUE(Contains(fit.out, "\"Q\\n1\\x1B[0m\" in")) << fit.out;
    EXPECT_EQ(fit.out.find('\x1b'), std::string::npos);
    const auto list = Qimhost({"list"});
    // The added record is the last one listed. substr(6) cuts off its number, four columns and two
    // blanks, and leaves the name for an exact comparison.
    EXPECT_EQ(Lines(list.out).back().substr(6), "Q\\n1\\x1B[0m") << list.out;
}

}  // namespace
