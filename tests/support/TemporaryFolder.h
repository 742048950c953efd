// A new, empty folder of a unique name under the system's temporary folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace qimtest {

// Throws when no folder could be made.
inline std::string MakeTemporaryFolder(const std::string& prefix)
{
    static std::mt19937_64 random(std::random_device{}() ^
                                  static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto folder = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(folder, error))
            return folder.string();
    }
    throw std::runtime_error("cannot create a temporary folder");
}

}  // namespace qimtest
