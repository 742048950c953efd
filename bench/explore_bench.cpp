// The explore window's latency: from a track bar's move to the curve-tracer
// figure of the new value drawn on the screen (the bench's default sweep of
// the 2N2222A in a worker, the figure built and painted in the window's
// thread), on the offscreen platform. Each iteration moves the WB bar to the
// other of two positions and waits for the figure; its time is the window's
// own measure of that move.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QSlider>
#include <QTest>

#include "contract/PluginExports.h"
#include "explorer/ExploreWindow.h"
#include "plugin/ModuleState.h"
#include "platform/Text.h"
#include "testbench/ImportValues.h"
#include "tests/support/HostHarness.h"

namespace {

void BM_ExploreMoveToFigure(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "explore_bench";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);

    qimtest::HostHarness host;
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
    const std::string folder = qimtest::TemporaryDatabaseFolder();
    host.SetDatabaseFolder(folder);
    qimtra::ModuleState& module = qimtra::State();
    module.libraryTable = &host.table;
    module.parameterBlock = &host.parameters;
    module.ownerWindow = host.owner.Handle();
    module.databaseFile = platform::FromUtf8(folder + "/DBTrans.xml");
    if (!qimtra::ImportRecord(1)) {
        state.SkipWithError("record 1 could not be read");
        return;
    }
    {
        qimtra::ExploreWindow window(&host.table, &host.parameters);
        window.show();
        auto shown = [&] { return window.ShownGeneration() == window.NewestGeneration(); };
        if (!window.Opened() || !QTest::qWaitFor(shown, 20000)) {
            state.SkipWithError("the window did not open");
            return;
        }
        auto* track = window.findChild<QSlider*>("Track_WB");
        int position = 45;
        for (auto _ : state) {
            track->setValue(position);
            position = position == 45 ? 55 : 45;
            if (!QTest::qWaitFor(shown, 20000)) {
                state.SkipWithError("no figure after a move");
                break;
            }
            state.SetIterationTime(window.LastLatencyMs() / 1000.0);
        }
        window.done(0);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_ExploreMoveToFigure)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(3);
