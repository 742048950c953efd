/*
 * Runs the external programs for the SPICE tests and gives each caller its own folder to work in.
 * Calls on the sample database go through the general form, which puts the database option ahead
 * of the caller's arguments. Folders are collected in one process-wide list whose destructor
 * deletes them at exit, so files stay readable for as long as tests run.
 */
#include "tests/spice/Programs.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "tests/support/RunProgram.h"
#include "tests/support/TemporaryFolder.h"

namespace spicetest {

namespace fs = std::filesystem;

namespace {

struct Scratch {
    std::vector<fs::path> folders;
    ~Scratch()
    {
        if (std::getenv("QIM_SPICE_KEEP") != nullptr)  // for a look at the netlists afterwards
            return;
        // The error_code overload keeps a failed removal from throwing out of a destructor, which
        // would end the process.
        std::error_code ignored;
        for (const fs::path& f : folders)
            fs::remove_all(f, ignored);
    }
};

Scratch& Folders()
{
    static Scratch scratch;
    return scratch;
}

}  // namespace

std::string ScratchFolder(const std::string& name)
{
    static std::mutex guard;
    const std::lock_guard<std::mutex> lock(guard);  // the name generator and the list alike
    const std::string folder = qimtest::MakeTemporaryFolder("qim-spice-" + name);
    Folders().folders.push_back(folder);
    return folder;
}

std::string SampleFolder() { return std::string(QIM_SOURCE_DIR) + "/examples"; }

Outcome RunQimhostOn(const std::string& folder, const std::vector<std::string>& args)
{
    std::vector<std::string> all{"--db", folder};
    all.insert(all.end(), args.begin(), args.end());
    return hosttest::RunQimhost(all);
}

Outcome RunQimhost(const std::vector<std::string>& args) { return RunQimhostOn(SampleFolder(), args); }

bool HaveNgspice() { return qimtest::RunProgram("ngspice", {"--version"}).status == 0; }

}  // namespace spicetest
