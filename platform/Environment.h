// The process's environment variables, in UTF-8 whatever the system's own
// encoding (Windows keeps them in UTF-16: the narrow getenv there loses every
// character outside the ANSI code page).
#pragma once

#include <optional>
#include <string>

namespace platform {

// The value of the variable `name`; nothing when it is not set.
std::optional<std::string> EnvironmentVariable(const char* name);

}  // namespace platform
