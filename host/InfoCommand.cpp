// qimhost info N: places stored transistor N as a host does (kind code, record
// number, default values, a data block of the size the plug-in asked for,
// MakeCompo) and prints the plug-in's summary of it and its lead numbers.
// qimhost print: the plug-in's printable listing (PrintCompo), line by line.
#include <cstdio>
#include <string>
#include <vector>

#include "host/Commands.h"
#include "host/ErrorCount.h"
#include "contract/PluginExports.h"
#include "contract/RecordFields.h"
#include "platform/Text.h"

namespace qimhost {

namespace {


// Counted in char16_t units; it sizes the buffers and is also the limit told to the plug-in.
constexpr int32_t kLineCapacity = 1000;

int Missing(Host& host, const char* entry)
{
    std::fprintf(stderr, "qimhost: %s\n", host.MissingEntry(entry).c_str());
    return ExitFailure;
}

}  // namespace

// Both entries are looked up before the host's arrays change. The summary is requested even when
// MakeCompo reports not ready, so the user sees it along with the reason.
int InfoCommand(Host& host, const CommandArgs& args)
{
    const int32_t record = args.Part();
    auto* makeCompo = host.PluginEntry<MakeCompoFn>("MakeCompo");
    if (makeCompo == nullptr)
        return Missing(host, "MakeCompo");
    auto* infoCompo = host.PluginEntry<InfoCompoFn>("InfoCompo");
    if (infoCompo == nullptr)
        return Missing(host, "InfoCompo");

    ErrorCount errors(host);
    host.ResizeComponents(1);
    AComposant& component = host.Components()[0];
    component.RComposant = KindQimTra;
    // The user counts records from 1 and the component from 0: record 5 is stored as 4.
    component.RNumCompo = static_cast<uint16_t>(record - 1);
    component.RangCompo = 0;
    platform::SetFieldText(component.ADonne[0], 16, u"EBCS");
    for (int v = 1; v <= 5; ++v)
        platform::SetFieldText(component.ADonne[v], 16, u"0");
    const int32_t blockSize = host.Registered().dataBlockSize;
    // The host owns this block; the component only borrows it and nothing here may free it.
    double* Dpt = host.NewDataBlock(blockSize);
    component.RPtr = Dpt;
    // A length in bytes, not in doubles.
    component.RLgPtr = static_cast<uint16_t>(blockSize);

    // Taken just before the call, so that only an error arriving during MakeCompo is shown as its
    // reason.
    const size_t errorsBefore = errors.Count();
    const bool ready = makeCompo(host.Owner(), 0, &host.Components(), &host.Table(), &host.Parameters(), Dpt,
                                 host.Language());
    std::string reason = errors.Count() > errorsBefore ? errors.LastReason() : std::string();
    // Drops the 11 characters of the prefix, because the line printed below already begins with
    // the same words.
    if (reason.rfind("MakeCompo: ", 0) == 0)
        reason.erase(0, 11);
    // Zero-filled, so if InfoCompo writes nothing the first character is still the terminator and
    // "(no summary)" is printed.
    std::vector<char16_t> summary(kLineCapacity, u'\0');
    infoCompo(host.Owner(), 0, 0, &host.Components(), &host.Table(), &host.Parameters(), summary.data(),
              kLineCapacity, host.Language());

    // Fetched again because both calls received the address of the array pointer and could have
    // replaced the array.
    const AComposant& placed = host.Components()[0];
    std::printf("Record %d: %s\n", record,
                summary[0] == u'\0' ? "(no summary)" : platform::ToUtf8(summary.data()).c_str());
    if (ready)
        std::printf("MakeCompo: ready for simulation\n");
    else
        std::printf("MakeCompo: not ready%s%s\n", reason.empty() ? "" : ": ", reason.c_str());
    // If Type still has the block's initial 0, neither test holds and the outer leads are shown as
    // "?".
    const bool npn = Dpt[qimtra::Field::Type] == 1.0;
    const bool pnp = Dpt[qimtra::Field::Type] == 2.0;
    const char* roles[3] = {npn ? "collector" : pnp ? "emitter" : "?", "base",
                            npn ? "emitter" : pnp ? "collector" : "?"};
    std::printf("Leads:");
    for (int p = 0; p < 3; ++p)
        std::printf("%s pin %d (%s) = %u", p == 0 ? "" : ",", p, roles[p], placed.RBorne[p].Broche);
    std::printf("\n");
    std::fflush(stdout);
    // An error line counts as failure even when the part is ready and a summary was printed.
    return ready && summary[0] != u'\0' && errors.Count() == 0 ? ExitOk : ExitFailure;
}

int PrintCommand(Host& host, const CommandArgs&)
{
    auto* printCompo = host.PluginEntry<PrintCompoFn>("PrintCompo");
    if (printCompo == nullptr)
        return Missing(host, "PrintCompo");

    ErrorCount errors(host);
    std::vector<char16_t> line(kLineCapacity, u'\0');
    // The bound of 1,048,576 lines ends the loop even if fin is never set.
    for (int32_t n = 0; n < (1 << 20); ++n) {
        double posX = 0, posY = 0;
        bool fin = false;
        // Cleared each round, so a call that writes nothing gives an empty line and not the
        // previous one again.
        line[0] = u'\0';
        printCompo(0, line.data(), kLineCapacity, n, host.Language(), 0, &posX, &posY, &fin);
        // The call that sets fin marks the end; its line is not printed.
        if (fin)
            break;
        std::printf("%s\n", platform::ToUtf8(line.data()).c_str());
    }
    std::fflush(stdout);
    // Errors do not cut the listing short; they only change the exit code.
    return errors.Count() == 0 ? ExitOk : ExitFailure;
}

}  // namespace qimhost
