#include "plugin/ListingCache.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "plugin/DatabaseLibrary.h"
#include "plugin/ModuleState.h"
#include "platform/Text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace qimtra {

namespace {

struct Kept {
    bool valid = false;
    ListingStart identity;
    uint16_t language = 0;
    KeptListing listing;
};

Kept& TheKept()
{
    static Kept kept;
    return kept;
}

uint64_t nextGeneration = 1;

}  // namespace

int32_t KeptListing::ListedWithin(int32_t size) const
{
    if (size <= 0 || itemEnds.empty())
        return 0;
    // Item r is whole when its end lies within the size - 1 characters a bounded copy writes.
    const auto past = std::upper_bound(itemEnds.begin() + 1, itemEnds.end(), int64_t{size} - 1);
    return static_cast<int32_t>(past - (itemEnds.begin() + 1));
}

ListingStart StartListing()
{
    ListingStart start;
    start.library = reinterpret_cast<uintptr_t>(State().databaseLibrary);
    start.path = DatabaseSession().Path();
    if (start.path.empty())
        return start;
#ifndef _WIN32
    struct stat info {};
    if (::stat(platform::ToUtf8(start.path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return start;
    start.device = static_cast<uint64_t>(info.st_dev);
    start.inode = static_cast<uint64_t>(info.st_ino);
    start.size = static_cast<uint64_t>(info.st_size);
    start.modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
#else
    // The file's identity as the system keeps it: the volume and the file index, with
    // the size and the last write time to 100 ns (the C library's stat has seconds and
    // no identity, so a replacement within the same second would go unseen).
    const auto* name = reinterpret_cast<const wchar_t*>(start.path.c_str());
    HANDLE file = CreateFileW(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return start;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool described = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!described || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return start;
    start.device = info.dwVolumeSerialNumber;
    start.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    start.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    start.modified = static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                          info.ftLastWriteTime.dwLowDateTime);
#endif
    start.known = true;
    return start;
}

const KeptListing* ValidListing(uint16_t language)
{
    const Kept& kept = TheKept();
    if (!kept.valid || kept.language != language)
        return nullptr;
    const ListingStart now = StartListing();
    return now.known && now == kept.identity ? &kept.listing : nullptr;
}

uint64_t KeepListing(const ListingStart& start, uint16_t language, KeptListing listing)
{
    Kept& kept = TheKept();
    kept.valid = false;
    if (!start.known || !(StartListing() == start))
        return 0;
    listing.generation = nextGeneration++;
    kept.listing = std::move(listing);
    kept.identity = start;
    kept.language = language;
    kept.valid = true;
    return kept.listing.generation;
}

}  // namespace qimtra
