// The datasheet fit of each sample part, from its stored record (as
// `qimhost fit --replace` starts it) and from the built-in template (as
// `--add` does), with the evaluations of the residuals it took.
#include <benchmark/benchmark.h>

#include <string>

#include "fit/Fitter.h"
#include "tests/fit/SampleRecords.h"

namespace {

const char* const kParts[] = {"2N2222A", "BC547B", "2N3904", "2N2907A", "BC557B",
                              "2N3906",  "2N3055", "MJE13005", "BD139", "BD140"};

void Fit(benchmark::State& state, bool fromTemplate)
{
    const int record = static_cast<int>(state.range(0));
    const qimfit::DatasheetRead read =
        qimfit::ReadDatasheet(std::string(QIM_SOURCE_DIR) + "/examples/datasheets/" + kParts[record - 1] + ".toml");
    if (!read.datasheet) {
        state.SkipWithError(read.error.c_str());
        return;
    }
    const std::optional<qimfit::StoredFields> stored =
        fromTemplate ? std::nullopt : std::optional<qimfit::StoredFields>(fittest::SampleRecord(record));
    const qimfit::StoredFields start = qimfit::StartRecord(*read.datasheet, stored);
    int evaluations = 0;
    bool met = true;
    for (auto _ : state) {
        const qimfit::FitResult fit = qimfit::FitDatasheet(*read.datasheet, start);
        evaluations = fit.evaluations;
        met = met && fit.met;
    }
    state.SetLabel(std::string(kParts[record - 1]) + (met ? "" : " NOT MET"));
    state.counters["points"] = static_cast<double>(read.datasheet->points.size());
    state.counters["evaluations"] = evaluations;
}

void BM_FitFromStoredRecord(benchmark::State& state) { Fit(state, false); }
void BM_FitFromTemplate(benchmark::State& state) { Fit(state, true); }

BENCHMARK(BM_FitFromStoredRecord)->DenseRange(1, 10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FitFromTemplate)->DenseRange(1, 10)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
