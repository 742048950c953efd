// Folders by their UTF-16 names, without std::filesystem (whose static copy
// would double the size of the Windows DLL for these two questions).
#pragma once

#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>

#include "platform/Text.h"
#endif

namespace platform {

// True for "/a/b" here, and for "C:\a", "C:/a" and "\\server\share" on Windows.
inline bool IsAbsolutePath(std::u16string_view path)
{
#ifdef _WIN32
    if (path.size() >= 3 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/'))
        return true;
    return path.size() >= 2 && (path[0] == u'\\' || path[0] == u'/') && (path[1] == u'\\' || path[1] == u'/');
#else
    return !path.empty() && path[0] == u'/';
#endif
}

// The folder part of `path` ("/a/b.xml" gives "/a", "/b.xml" gives "/"); empty without one.
inline std::u16string FolderPart(std::u16string_view path)
{
#ifdef _WIN32
    const size_t slash = path.find_last_of(u"/\\");
#else
    const size_t slash = path.find_last_of(u'/');
#endif
    if (slash == std::u16string_view::npos)
        return {};
    std::u16string folder(path.substr(0, slash == 0 ? 1 : slash));
#ifdef _WIN32
    if (folder.size() == 2 && folder[1] == u':')
        folder += u'\\';  // "C:" alone would name the drive's current folder
#endif
    return folder;
}

inline bool IsFolder(const std::u16string& path)
{
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str()));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
    struct stat status {};
    return ::stat(ToUtf8(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

}  // namespace platform
