// What qimhost says about its command line, all written from the command
// table: the help, one command's help, the manual page and the bash completion.
#pragma once

#include <cstdio>

#include "host/Commands.h"

namespace qimhost {

void PrintHelp(std::FILE* out);
void PrintCommandHelp(std::FILE* out, const Command& command);
void PrintVersion(std::FILE* out);
void PrintManPage(std::FILE* out);
void PrintBashCompletion(std::FILE* out);

}  // namespace qimhost
