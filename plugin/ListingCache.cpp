#include "plugin/ListingCache.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "plugin/DatabaseLibrary.h"
#include "plugin/ModuleState.h"
#include "platform/Text.h"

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
    std::error_code failure;
    const std::filesystem::path file(std::u16string(start.path));
    if (!std::filesystem::is_regular_file(file, failure))
        return start;
    start.size = std::filesystem::file_size(file, failure);
    if (failure)
        return start;
    start.modified = std::filesystem::last_write_time(file, failure).time_since_epoch().count();
    if (failure)
        return start;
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

void KeepListing(const ListingStart& start, uint16_t language, KeptListing listing)
{
    Kept& kept = TheKept();
    kept.valid = false;
    if (!start.known || !(StartListing() == start))
        return;
    listing.generation = nextGeneration++;
    kept.listing = std::move(listing);
    kept.identity = start;
    kept.language = language;
    kept.valid = true;
}

}  // namespace qimtra
