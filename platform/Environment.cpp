/*
 * Looks up a variable with getenv, keeping unset distinct from empty.
 */
#include "platform/Environment.h"

#include <cstdlib>

namespace platform {

std::optional<std::string> EnvironmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    // Copied because a later setenv may invalidate getenv's pointer.
    return std::string(value);
}

}  // namespace platform
