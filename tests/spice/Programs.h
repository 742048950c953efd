// Running the programs the SPICE tests drive: qimhost of this build and ngspice.
#pragma once

#include <string>
#include <vector>

#include "tests/host/RunQimhost.h"
#include "tests/support/FileText.h"

namespace spicetest {

using hosttest::Outcome;
using qimtest::ReadFile;
using qimtest::WriteFile;

// qimhost of this build on the sample database, with `args` after the options.
Outcome RunQimhost(const std::vector<std::string>& args);
// The same on the database file of `folder`.
Outcome RunQimhostOn(const std::string& folder, const std::vector<std::string>& args);

std::string SampleFolder();
// A fresh folder under the temporary folder, removed with the process's other ones at exit.
std::string ScratchFolder(const std::string& name);
bool HaveNgspice();

}  // namespace spicetest
