// File names as the project keeps them (UTF-8 strings) and as the standard
// library's file calls take them. A path built from a narrow string reads it
// in the system's own encoding, which on Windows is the ANSI code page, not
// UTF-8: every conversion goes through these two.
#pragma once

#include <cstdio>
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

// std::fopen of a UTF-8 name (on Windows through the wide call).
inline std::FILE* OpenFile(const std::string& utf8, const char* mode)
{
#ifdef _WIN32
    const std::string_view narrow(mode);
    return _wfopen(PathFromUtf8(utf8).c_str(), std::wstring(narrow.begin(), narrow.end()).c_str());
#else
    return std::fopen(utf8.c_str(), mode);
#endif
}

}  // namespace platform
