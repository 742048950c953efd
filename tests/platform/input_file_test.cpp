// The input reader against what a careless user names as a text input: a
// FIFO no one writes to, a device that never ends, a folder, a file past the
// limit, and standard input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/InputFile.h"
#include "tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::ReadInputFile;

constexpr size_t kLimit = 1024;

class InputFileTest : public ::testing::Test {
protected:
    void SetUp() override { folder_ = qimtest::MakeTemporaryFolder("qim-input"); }
    void TearDown() override { fs::remove_all(folder_); }
    std::string Path(const std::string& name) const { return (fs::path(folder_) / name).string(); }
    std::string folder_;
};

TEST_F(InputFileTest, ReadsAFileUpToTheLimitAndRefusesOneBytePast)
{
    std::ofstream(Path("full.txt"), std::ios::binary) << std::string(kLimit, 'a');
    std::ofstream(Path("over.txt"), std::ios::binary) << std::string(kLimit + 1, 'a');
    std::string text, why;
    ASSERT_TRUE(ReadInputFile(Path("full.txt"), kLimit, &text, &why)) << why;
    EXPECT_EQ(text, std::string(kLimit, 'a'));
    EXPECT_FALSE(ReadInputFile(Path("over.txt"), kLimit, &text, &why));
    EXPECT_EQ(why, Path("over.txt") + ": is 1025 bytes, more than the limit of 1 KiB");
    EXPECT_TRUE(text.empty());
}

TEST_F(InputFileTest, RefusesWhatIsNoRegularFileAtOnce)
{
    fs::create_directory(Path("folder"));
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {Path("folder"), "a folder, not a regular file"},
        {Path("missing.txt"), "cannot be read: "},
#ifndef _WIN32
        {"/dev/zero", "is a character device, not a regular file"},  // would never end
        {Path("fifo"), "is a FIFO, not a regular file"},             // no writer: would never start
#endif
    };
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
#endif
    for (const Case& c : cases) {
        std::string text = "old", why;
        EXPECT_FALSE(ReadInputFile(c.path, kLimit, &text, &why)) << c.path;
        EXPECT_EQ(why.rfind(c.path + ": ", 0), 0u) << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_TRUE(text.empty()) << c.path;
    }
}

#ifndef _WIN32
// "-" reads standard input, with the same limit.
TEST_F(InputFileTest, StandardInputIsReadWithTheLimit)
{
    for (const size_t size : {kLimit, kLimit + 1}) {
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(pipeEnds[0], STDIN_FILENO);
            ::close(pipeEnds[1]);
            std::string text, why;
            const bool read = ReadInputFile("-", kLimit, &text, &why);
            const bool right = size <= kLimit ? read && text == std::string(size, 'b')
                                              : !read && why == "standard input: is more than the limit of 1 KiB";
            ::_exit(right ? 0 : 1);
        }
        ::close(pipeEnds[0]);
        const std::string bytes(size, 'b');
        // The child stops reading past the limit: a refused write is no fault here.
        (void)!::write(pipeEnds[1], bytes.data(), bytes.size());
        ::close(pipeEnds[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << size;
    }
}
#endif

}  // namespace
