// The list of stored transistors kept between calls while the database file on
// disk stays the same (same path, identity, size and modification time) and
// the language and database library are those it was made with: listing and
// printing then cost a copy, not a load of the whole file per call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugin/Description.h"

namespace qimtra {

// What the list holds for a caller's buffer of `size` characters: the text
// (which the caller cuts as a bounded copy cuts it) and its counts.
struct KeptListing {
    std::u16string text;            // caption and every listable item, uncut
    std::vector<int64_t> itemEnds;  // length of the text up to the end of item r (r from 1), [0]: the caption
    int32_t stored = 0;
    uint64_t generation = 0;        // changes whenever the listing is made anew
    // Items whole within a buffer of `size` characters.
    int32_t ListedWithin(int32_t size) const;
};

// The kept listing when it still describes the file and the language; null
// otherwise. Takes no lock: the caller holds the library's lock.
const KeptListing* ValidListing(uint16_t language);

// Keeps `listing` as the list of the file as it is now, and returns the
// generation it was given (0: not kept). `start`, taken by StartListing before
// the load, must still be the file's: a file that changed while it was read is
// not kept.
struct ListingStart;
ListingStart StartListing();
uint64_t KeepListing(const ListingStart& start, uint16_t language, KeptListing listing);

struct ListingStart {
    bool known = false;  // the file's identity could be taken
    std::u16string path;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modified = 0;
    uintptr_t library = 0;
    bool operator==(const ListingStart&) const = default;
};

}  // namespace qimtra
