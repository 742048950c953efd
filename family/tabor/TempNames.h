// The names of a save's temporary files: "." + the target's name + ".tabor-" +
// six letters or digits, beside the target. A name that no one else's file is
// likely to have, since a save removes the ones that killed saves left.
#pragma once

#include <cstddef>
#include <cstring>
#include <random>
#include <string>

#include "family/tabor/FileGuard.h"

namespace tabor {

inline constexpr const char* kTempMarker = ".tabor-";
inline constexpr size_t kTempLetters = 6;
inline constexpr const char kTempAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// `kTempLetters` letters or digits drawn from `random`.
template <class Random>
std::string TempLetters(Random& random)
{
    std::string letters;
    for (size_t k = 0; k < kTempLetters; ++k)
        letters += kTempAlphabet[random() % (sizeof kTempAlphabet - 1)];
    return letters;
}

// Whether `name` (a file name without folder) is a temporary file of a save of `target`.
inline bool IsTemporaryOf(const std::string& target, const std::string& name)
{
    const std::string prefix = "." + BaseNameOf(target) + kTempMarker;
    if (name.size() != prefix.size() + kTempLetters || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t k = prefix.size(); k < name.size(); ++k)
        if (std::strchr(kTempAlphabet, name[k]) == nullptr)
            return false;
    return true;
}

}  // namespace tabor
