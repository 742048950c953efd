// File names as the project keeps them (UTF-8 strings) and as the standard
// library's file calls take them. A path built from a narrow string reads it
// in the system's own encoding, which on Windows is the ANSI code page, not
// UTF-8: every conversion goes through these two. Beside them, the folder and
// the name of a path, for the files that are written beside another one (on
// Windows "\" separates as "/" does).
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

#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "/\\";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

// "a/b/c.txt" gives "a/b", "c.txt" gives ".", "/c.txt" gives "/".
inline std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of(kPathSeparators);
    if (slash == std::string::npos)
        return ".";
    return path.substr(0, slash == 0 ? 1 : slash);
}

// "a/b/c.txt" gives "c.txt".
inline std::string BaseNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of(kPathSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `name` inside `folder`.
inline std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder == ".")
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace platform
