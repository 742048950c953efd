// The database exports on a large file: GetCompo lists and MakeCompo places a
// transistor of a 10,000-record DBTrans.xml. Each call loads the whole file, as
// the plug-in's contract says, so the time per call is mostly the load.
// Target: under 20 ms per GetCompo. LoadDB alone is measured for comparison.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "family/tabor/TaborApi.h"
#include "platform/Text.h"
#include "contract/PluginExports.h"
#include "tests/reliability/PluginHost.h"

namespace {

constexpr int kRecords = 10000;

// A host with a 10,000-record file and names like a catalogue's. Numbers as a
// data sheet gives them (two or three digits, about 9 MB), or at full precision
// (17 digits, as the editor's export writes computed values: about 13 MB).
struct LargeDatabase {
    explicit LargeDatabase(bool full)
    {
        tabor::Database database;
        for (int r = 1; r <= kRecords; ++r) {
            std::vector<double> numbers = reltest::NpnNumbers();
            numbers[0] = r % 3 == 0 ? 2.0 : 1.0;
            for (size_t k = 1; k < numbers.size(); ++k)
                numbers[k] *= full ? 1.0 + 1e-7 * r + 1e-9 * static_cast<double>(k) : 1.0 + (r % 90) / 100.0;
            database.records.push_back(reltest::Stored("BCX" + std::to_string(r) + "-25", numbers));
        }
        host.WriteDatabase(database);
    }
    reltest::PluginHost host;  // its folder goes at exit
};

reltest::PluginHost& Host(bool fullPrecision)
{
    static LargeDatabase sheet(false);
    static LargeDatabase full(true);
    return fullPrecision ? full.host : sheet.host;
}

void BM_GetCompo(benchmark::State& state)
{
    reltest::PluginHost& host = Host(state.range(0) != 0);
    std::vector<char16_t> buffer(1 << 20);
    for (auto _ : state) {
        GetCompo(buffer.data(), static_cast<int32_t>(buffer.size()), 9, 0);
        benchmark::DoNotOptimize(buffer.data());
    }
    const std::u16string list(buffer.data());
    if (list.find(u"IBCX10000-25;") == std::u16string::npos)
        state.SkipWithError("the list does not hold the last record");
    host.TakeLines();
}
BENCHMARK(BM_GetCompo)->ArgName("full")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MakeCompo(benchmark::State& state)
{
    reltest::PluginHost& host = Host(state.range(1) != 0);
    const auto record = static_cast<uint16_t>(state.range(0));
    for (auto _ : state) {
        if (!host.Make(record)) {
            state.SkipWithError("MakeCompo failed");
            break;
        }
    }
    host.TakeLines();
}
BENCHMARK(BM_MakeCompo)->ArgNames({"record", "full"})->ArgsProduct({{0, kRecords - 1}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_LoadDB(benchmark::State& state)
{
    const std::u16string file = platform::FromUtf8(Host(state.range(0) != 0).DatabaseFile());
    for (auto _ : state) {
        int32_t fields = 0;
        if (tabor::LoadDB(file.c_str(), &fields) != kRecords) {
            state.SkipWithError("LoadDB failed");
            break;
        }
        tabor::CloseDB();
    }
}
BENCHMARK(BM_LoadDB)->ArgName("full")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
