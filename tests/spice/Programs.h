// Running the programs the SPICE tests drive: qimhost of this build and ngspice.
#pragma once

#include <string>
#include <vector>

namespace spicetest {

struct Outcome {
    int status = -1;  // exit code; 128 + signal when killed; -1 when it could not run
    std::string out;
    std::string err;
};

// Runs `program` (a path, or a name looked up on PATH) with `args`.
Outcome Run(const std::string& program, const std::vector<std::string>& args);

// qimhost of this build on the sample database, with `args` after the options.
Outcome RunQimhost(const std::vector<std::string>& args);
// The same on the database file of `folder`.
Outcome RunQimhostOn(const std::string& folder, const std::vector<std::string>& args);

std::string SampleFolder();
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
// A fresh folder under the temporary folder, removed with the process's other ones at exit.
std::string ScratchFolder(const std::string& name);
bool HaveNgspice();

}  // namespace spicetest
