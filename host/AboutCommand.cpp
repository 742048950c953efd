// qimhost about: what the plug-in registered, and the library table.
#include <cstdio>

#include "host/Commands.h"
#include "platform/Text.h"

namespace qimhost {

// Gets all it prints from the host: the registration, the library folder and the table. No
// argument is read, and the result is ExitOk whatever the table holds.
int AboutCommand(Host& host, const CommandArgs&)
{
    const Registration& r = host.Registered();
    std::printf("Component:   %s\n", r.description.c_str());
    std::printf("Module:      %s %s\n", r.moduleName.c_str(), r.version.c_str());
    std::printf("Author:      %s\n", r.author.c_str());
    std::printf("Web:         %s\n", r.webAddress.c_str());
    std::printf("Tool:        %s, bitmap %dx%d\n", platform::ToUtf8(r.caption).c_str(), r.bitmapWidth,
                r.bitmapHeight);
    std::printf("Operation type %u, data block %d bytes, RInCompo %d\n", r.typOp, r.dataBlockSize, r.rIn);
    std::printf("Libraries (%s):\n", host.LibraryFolder().c_str());
    const TabDll table = host.Table();
    // Rows are numbered from 0, so the first library shows as 0; an empty table leaves just the
    // heading. The cast matches %lld, as int64_t may be a plain long.
    for (int64_t k = 0; k < SharedArray<TabLibDll>::Count(table); ++k)
        std::printf("%4lld  %-12s kind 0x%08X\n", static_cast<long long>(k),
                    platform::ToUtf8(platform::FieldText(table[k].Name, 17)).c_str(), table[k].Composant);
    std::fflush(stdout);
    return ExitOk;
}

}  // namespace qimhost
