// Every file qimhost writes (spice --out, curves --csv and --png, plot --out)
// against the targets a careless user or another user of the machine hands it:
// a device node, a FIFO, a planted link, a private or read-only file, and a
// plot that fails. Each command answers the same way with the same exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "tests/host/RunQimhost.h"
#include "tests/support/HostHarness.h"

namespace {

namespace fs = std::filesystem;
using hosttest::Contains;
using hosttest::Outcome;
using hosttest::ReadFile;
using hosttest::RunQimhost;

// One way of writing a file: the command line with FILE where the target goes.
struct Writer {
    const char* name;
    std::vector<std::string> args;
};

const std::vector<Writer>& Writers()
{
    static const std::vector<Writer> writers{
        {"spice --out", {"spice", "1", "--out", "FILE"}},
        {"curves --csv", {"curves", "1", "--csv", "FILE", "--vce-max", "10", "--ib-max", "1e-4", "--ib-step", "5e-5"}},
        {"curves --png", {"curves", "1", "--png", "FILE.png", "--vce-max", "10", "--ib-max", "1e-4", "--ib-step", "5e-5"}},
        {"plot --out", {"plot", "1", "--out", "FILE.png", "--vce-max", "10", "--ib-max", "1e-4", "--ib-step", "5e-5"}},
    };
    return writers;
}

class OutputTargets : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = qimtest::TemporaryDatabaseFolder();
        out_ = (fs::path(folder_) / "out").string();
        fs::create_directory(out_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs `writer` with its FILE (and FILE.png) standing for `target`.
    Outcome Run(const Writer& writer, const std::string& target)
    {
        std::vector<std::string> args{"--db", folder_};
        for (const std::string& a : writer.args)
            args.push_back(a == "FILE" ? target : a == "FILE.png" ? target : a);
        return RunQimhost(args, {"QT_QPA_PLATFORM=offscreen"});
    }
    std::string Path(const std::string& name) const { return (fs::path(out_) / name).string(); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(out_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string folder_, out_;
};

// A device node is refused with its kind named, and stays a device.
TEST_F(OutputTargets, ADeviceNodeIsRefusedNotReplaced)
{
    const std::string device = Path("null.png");
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "mknod needs privileges";
    for (const Writer& w : Writers()) {
        const Outcome run = Run(w, device);
        EXPECT_EQ(run.status, 2) << w.name << ": " << run.err;
        EXPECT_TRUE(Contains(run.err, "cannot write " + device + ": it is a character device, not a regular file"))
            << w.name << ": " << run.err;
        struct stat info {};
        ASSERT_EQ(::lstat(device.c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << w.name;
        EXPECT_EQ(Names(), std::vector<std::string>{"null.png"}) << w.name;
    }
}

// A FIFO is written as a stream: the reader gets the whole text, the FIFO stays.
TEST_F(OutputTargets, AFifoGetsTheTextAsAStream)
{
    const std::string fifo = Path("pipe.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const Writer& w : Writers()) {
        std::string received;
        std::thread reader([&] { received = ReadFile(fifo); });
        const Outcome run = Run(w, fifo);
        reader.join();
        EXPECT_EQ(run.status, 0) << w.name << ": " << run.err;
        EXPECT_GT(received.size(), 100u) << w.name;
        struct stat info {};
        ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << w.name;
        EXPECT_EQ(Names(), std::vector<std::string>{"pipe.png"}) << w.name;
    }
    // The SPICE text arrives whole.
    std::string received;
    std::thread reader([&] { received = ReadFile(fifo); });
    const Outcome run = Run(Writers()[0], fifo);
    reader.join();
    EXPECT_EQ(received, RunQimhost({"--db", folder_, "spice", "1"}).out);
}

// Links planted beside the target under the names a writer with a fixed
// suffix would use: the file they lead to is never written.
TEST_F(OutputTargets, LinksPlantedBesideTheTargetAreNotFollowed)
{
    const std::string victim = (fs::path(folder_) / "victim").string();
    std::ofstream(victim) << "secret\n";
    const std::string target = Path("out.png");
    for (const char* suffix : {".partial", ".tmp", "~"})
        ASSERT_EQ(::symlink(victim.c_str(), (target + suffix).c_str()), 0);
    for (const Writer& w : Writers()) {
        fs::remove(target);
        const Outcome run = Run(w, target);
        EXPECT_EQ(run.status, 0) << w.name << ": " << run.err;
        EXPECT_EQ(ReadFile(victim), "secret\n") << w.name;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << w.name;
    }
}

// A private file stays private and keeps its owner; a read-only one is refused.
TEST_F(OutputTargets, ModesAreKeptAndReadOnlyFilesRefused)
{
    const std::string target = Path("private.png");
    for (const Writer& w : Writers()) {
        std::ofstream(target) << "old";
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
        if (::geteuid() == 0)
            ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
        struct stat before {};
        ASSERT_EQ(::stat(target.c_str(), &before), 0);
        const Outcome run = Run(w, target);
        EXPECT_EQ(run.status, 0) << w.name << ": " << run.err;
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_NE(ReadFile(target), "old") << w.name;
        EXPECT_EQ(after.st_mode & 07777, 0600u) << w.name;
        EXPECT_EQ(after.st_uid, before.st_uid) << w.name;
        EXPECT_EQ(after.st_gid, before.st_gid) << w.name;

        ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
        std::ofstream(target) << "old";
        const Outcome refused = Run(w, target);
        EXPECT_EQ(refused.status, 2) << w.name << ": " << refused.err;
        EXPECT_TRUE(Contains(refused.err, "cannot write " + target + ": it is read-only")) << w.name << refused.err;
        EXPECT_EQ(ReadFile(target), "old") << w.name;
        fs::remove(target);
        EXPECT_TRUE(Names().empty()) << w.name;
    }
}

// A target that cannot be created gets the same reason and exit code from every command.
TEST_F(OutputTargets, EveryCommandSaysWhyAFileCannotBeWritten)
{
    const std::string target = Path("no/such/folder/f.png");
    for (const Writer& w : Writers()) {
        const Outcome run = Run(w, target);
        EXPECT_EQ(run.status, 2) << w.name << ": " << run.err;
        // The system's reason follows, in the language of the locale (Qt sets it for plot).
        EXPECT_TRUE(Contains(run.err, "cannot write " + target + ": cannot create a file in " + Path("no/such/folder") +
                                          ": "))
            << w.name << ": " << run.err;
        EXPECT_TRUE(run.out.empty() || w.args[0] != "spice") << w.name;
    }
    EXPECT_TRUE(Names().empty());
}

// A plot whose sweep fails (at 3 K the intrinsic density is 0 and no point
// converges) ends with code 1 and leaves no file, not even over an old one.
TEST_F(OutputTargets, AFailedPlotLeavesNoFile)
{
    const std::string target = Path("hv.png");
    const Outcome run = RunQimhost({"--db", folder_, "plot", "1", "--temp", "-270", "--out", target},
                                   {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "did not complete; no figure is written")) << run.err;
    EXPECT_TRUE(Names().empty());
    std::ofstream(target) << "an older figure";
    EXPECT_EQ(RunQimhost({"--db", folder_, "plot", "1", "--temp", "-270", "--out", target},
                         {"QT_QPA_PLATFORM=offscreen"})
                  .status,
              1);
    EXPECT_EQ(ReadFile(target), "an older figure");
    EXPECT_EQ(Names(), std::vector<std::string>{"hv.png"});
}

}  // namespace
