// qimhost list: the stored transistors as the plug-in lists them to a host
// (GetCompo), with the record number the user places.
#include <cstdio>

#include "host/Commands.h"
#include "host/StoredParts.h"

namespace qimhost {

int ListCommand(Host& host, const CommandArgs&)
{
    StoredList list;
    std::string error;
    if (!ListStored(host, &list, &error)) {
        std::fprintf(stderr, "qimhost: %s\n", error.c_str());
        return ExitFailure;
    }
    std::printf("%s: %zu stored\n", list.caption.c_str(), list.names.size());
    for (size_t k = 0; k < list.names.size(); ++k)
        std::printf("%4zu  %s\n", k + 1, list.names[k].c_str());
    std::fflush(stdout);
    return list.errorLines == 0 ? ExitOk : ExitFailure;
}

}  // namespace qimhost
