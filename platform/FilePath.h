// File names as the project keeps them (UTF-8 strings) and as the standard
// library's file calls take them. A path built from a narrow string reads it
// in the system's own encoding, which on Windows is the ANSI code page, not
// UTF-8: every conversion goes through these two.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

inline std::filesystem::path PathFromUtf8(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace platform
