// The stored transistors as the plug-in lists them to a host (GetCompo), and
// a part named on the command line by its number or its name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/Host.h"

namespace qimhost {

struct StoredList {
    std::string caption;             // the list's caption ("Transistor" in English)
    std::vector<std::string> names;  // record r is names[r - 1]
    size_t errorLines = 0;           // error lines the plug-in sent while listing
};

// False when the plug-in has no GetCompo (the reason in *error).
bool ListStored(Host& host, StoredList* list, std::string* error);

// A record number from 1 to the number stored, or the name of a stored
// transistor (exactly, else ignoring the case of ASCII letters; the first of
// equal names). False with the reason in *error.
bool FindPart(const StoredList& list, const std::string& text, int32_t* record, std::string* error);

}  // namespace qimhost
