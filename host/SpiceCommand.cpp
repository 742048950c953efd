// qimhost spice N: a stored transistor for SPICE simulators, as a model card
// (VBIC or Gummel-Poon: --model, by default the one of the smaller predicted
// deviation) or, with --subckt, as a subcircuit that reproduces the model exactly; --all writes a library of every stored transistor. The
// text goes to stdout, or whole to --out FILE (through the platform's writer:
// a failed write leaves nothing half written).
#include <cstdio>
#include <string>
#include <string_view>

#include "host/Commands.h"
#include "contract/SpiceTool.h"
#include "host/OutputFault.h"

namespace qimhost {

namespace {

constexpr double kDefaultTemperature_degC = 25.0;  // the test bench's default

struct Received {
    std::string text;
};

}  // namespace

int SpiceCommand(Host& host, const CommandArgs& args)
{
    const Command* command = args.Which();
    const bool all = args.Flag("all");
    if (all == (args.ArgumentCount() > 0))
        return UsageError(command, all ? "give either PART or --all, not both" : "give PART or --all");
    const std::optional<std::string> model = args.Text("model");
    if (model && *model != "vbic" && *model != "gp")
        return UsageError(command, "--model takes vbic or gp, not " + *model);
    if (model && args.Flag("subckt"))
        return UsageError(command, "give --model or --subckt, not both");
    const int32_t form = args.Flag("subckt")   ? QimSpiceSubcircuit
                         : !model              ? QimSpiceCard
                         : *model == "vbic"    ? QimSpiceVbic
                                               : QimSpiceGummelPoon;
    QimSpiceRequest request{all ? 0 : args.Part(), form, args.Number("temp").value_or(kDefaultTemperature_degC)};
    // The file is opened first: a target that cannot be written ends the command before any work.
    platform::OutputFile out;
    if (!out.Open(args.Text("out").value_or("-")))
        return ReportWriteFault(out);

    auto* spice = host.PluginEntry<QimTraSpiceFn>("QimTraSpice");
    if (spice == nullptr) {
        std::fprintf(stderr, "qimhost: %s\n", host.MissingEntry("QimTraSpice").c_str());
        return ExitFailure;
    }
    Received received;
    QimSpiceResult result{};
    const bool ran = spice(
        &host.Table(), &host.Parameters(), &request,
        [](void* context, const char* text, int64_t length) {
            static_cast<Received*>(context)->text.assign(text, static_cast<size_t>(length));
        },
        &received, &result);
    if (!ran)
        return ExitFailure;
    switch (result.status) {
    case QimSpiceDone:
        break;
    case QimSpiceNoSuchRecord:
        std::fprintf(stderr, "qimhost: there is no record %d: the database holds %d transistor%s\n", request.record,
                     result.records, result.records == 1 ? "" : "s");
        return ExitUsage;
    case QimSpiceNotSimulable:
        std::fprintf(stderr, "qimhost: record %d cannot be simulated (the reason is above); nothing written\n",
                     request.record);
        return ExitUsage;
    case QimSpiceNotExportable:
        std::fprintf(stderr, "qimhost: record %d cannot be exported (the reason is above); nothing written\n",
                     request.record);
        return ExitFailure;
    case QimSpiceBadTemperature:
        std::fprintf(stderr, "qimhost: the plug-in refused the temperature (the reason is above); nothing written\n");
        return ExitUsage;
    default:
        std::fprintf(stderr, "qimhost: the database could not be read (the reason is above); nothing written\n");
        return ExitFailure;
    }
    if (result.leftOut > 0)
        std::fprintf(stderr, "qimhost: %d of %d records cannot be simulated or exported and are left out (named in the library's header)\n",
                     result.leftOut, result.records);
    if (!out.Write(received.text) || !out.Commit())
        return ReportWriteFault(out);
    return ExitOk;
}

}  // namespace qimhost
