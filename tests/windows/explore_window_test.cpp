// The explore window on the offscreen platform: a track bar's move changes the
// results and the figure, a later move stops the sweep of an earlier one, a
// typed value takes its unit, and the two saves go through the selector's
// questions into the file.
#include <cmath>
#include <filesystem>

#include <QAbstractButton>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "contract/PluginExports.h"
#include "editor/EditorLogic.h"
#include "explorer/ExploreWindow.h"
#include "figure/FigureScene.h"
#include "plugin/ModuleState.h"
#include "platform/Text.h"
#include "testbench/ImportValues.h"
#include "testbench/ParallelSweeps.h"
#include "testbench/Sweep.h"
#include "testbench/SweepRecorder.h"
#include "testbench/TestBench.h"
#include "tests/windows/WindowTestSupport.h"

using namespace qimtra;
using qimtest::HostHarness;

namespace {

// Each test works on a temporary database folder, which the saves may change. SetUp connects the
// test host to the plug-in's state and keeps the records as they were in before; Open imports one
// of them, builds the window and waits for its first figure. Sweeps finish some time after the
// change that asked for them, and a generation number tells which request a shown figure answers.
class Explore : public ::testing::Test {
protected:
    void SetUp() override
    {
        qimtest::Application();
        folder = qimtest::TemporaryDatabaseFolder();
        file = folder + "/DBTrans.xml";
        host.SetDatabaseFolder(folder);
        PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
        ModuleState& state = State();
        state.libraryTable = &host.table;
        state.parameterBlock = &host.parameters;
        state.ownerWindow = host.owner.Handle();
        // ImportRecord is given a record number and nothing else, so the file, the host's table
        // and the owner window have to stand in the shared state before it is called.
        state.databaseFile = platform::FromUtf8(file);
        before = qimtest::ReadDatabase(host, file);
    }
    void TearDown() override
    {
        qimtest::StopModalWatchers();
        // The window holds pointers to the host's table and parameters, so it goes while host
        // still exists, and before its folder is deleted.
        window.reset();
        std::filesystem::remove_all(folder);
    }
    void Open(int record)
    {
        // Records count from 1 and the list in before from 0, so record 3 is before[2]. A failed
        // ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(ImportRecord(record));
        window = std::make_unique<ExploreWindow>(&host.table, &host.parameters);
        ASSERT_TRUE(window->Opened());
        window->show();
        ASSERT_TRUE(FigureOf(window->NewestGeneration()));
    }
    // Waits until the figure shows the sweep of `generation` (or a newer one).
    bool FigureOf(uint64_t generation)
    {
        // qWaitFor keeps the event loop running, so a finished sweep can reach the window; a plain
        // sleep would hold it up. After 20 s the result is false. The comparison is >= because a
        // newer request may have replaced the awaited one.
        return QTest::qWaitFor([&] { return window->ShownGeneration() >= generation; }, 20000);
    }
    // The drawn figure's paths and texts, to tell one figure from another.
    static QString Drawing(const FigureScene& figure)
    {
        QString all;
        // Scene() needs a non-const figure, hence the cast; the items are just read. Texts and
        // item heights go into one string, so a new axis label or a taller curve shows up as a
        // difference. Equal strings would not prove equal figures.
        for (QGraphicsItem* item : const_cast<FigureScene&>(figure).Scene().items()) {
            if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item))
                all += text->text() + u'|';
            else
                all += QString::number(item->boundingRect().height(), 'g', 8) + u';';
        }
        return all;
    }

    HostHarness host;
    std::string folder, file;
    std::vector<qimtest::StoredRecord> before;
    std::unique_ptr<ExploreWindow> window;
};

}  // namespace

TEST_F(Explore, ATrackBarMoveChangesBetaFAndRedrawsTheFigure)
{
    Open(1);
    const double betaF = window->Results().BetaF;
    ASSERT_GT(betaF, 0.0);
    EXPECT_EQ(window->findChild<QLabel*>("BetaF")->text().toStdU16String(), ValueText(betaF));
    const QString first = Drawing(*window->Figure());
    const FigureScene* shown = window->Figure();
    const EditorValues imported = window->Values();

    // A thinner base (WB at 60 %) gives a larger gain, and the curves rise.
    window->findChild<QSlider*>("Track_WB")->setValue(30);
    EXPECT_NEAR(window->Values()[iWB], SliderValue(imported[iWB], 30), 0.0);
    // The slider at 30 gives 30 / 50 = 0.6 of WB. For a base thin against LB the gain goes roughly
    // as 1 / WB², which would be about 2.8 times; 1.3 leaves wide room.
    EXPECT_GT(window->Results().BetaF, betaF * 1.3);
    EXPECT_EQ(window->findChild<QLabel*>("BetaF")->text().toStdU16String(), ValueText(window->Results().BetaF));
    ASSERT_TRUE(FigureOf(window->NewestGeneration()));
    // A redraw brings a new figure object, so a pointer from Figure() should not be used across a
    // move.
    EXPECT_NE(window->Figure(), shown);
    EXPECT_NE(Drawing(*window->Figure()), first);
    EXPECT_GE(window->LastLatencyMs(), 0.0);
    EXPECT_TRUE(window->Changed());

    // The temperature moves the figure too, not the gains.
    const double gain = window->Results().BetaF;
    const QString warm = Drawing(*window->Figure());
    window->findChild<QSlider*>("Track_Temperature")->setValue(125);
    ASSERT_TRUE(FigureOf(window->NewestGeneration()))
        << window->findChild<QLabel*>("Status")->text().toStdString() << "\n"
        << (host.window.Lines().empty() ? std::string() : platform::ToUtf8(host.window.Lines().back()));
    EXPECT_EQ(window->Temperature(), 125.0);
    EXPECT_EQ(window->Results().BetaF, gain);
    EXPECT_NE(Drawing(*window->Figure()), warm);
}

TEST_F(Explore, ALaterMoveStopsTheSweepOfAnEarlierOne)
{
    Open(1);
    const size_t cancelledBefore = window->CancelledSweeps();
    const EditorValues imported = window->Values();
    // Positions in quick succession, faster than a sweep: each but the last is
    // told to stop, and the figure ends at the last.
    QSlider* track = window->findChild<QSlider*>("Track_DN");
    // Twenty different positions give twenty signals, sent at once inside setValue. The loop does
    // not wait for a figure between them, so requests pile up faster than sweeps can end.
    for (int position = 51; position <= 70; ++position)
        track->setValue(position);
    const uint64_t newest = window->NewestGeneration();
    ASSERT_TRUE(FigureOf(newest));
    // A stopped sweep may be counted after the newest figure has appeared, so the counter gets a
    // wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->CancelledSweeps() > cancelledBefore; }, 20000));
    // Equality is right here, unlike in FigureOf, because nothing is requested after newest.
    EXPECT_EQ(window->ShownGeneration(), newest);
    EXPECT_NEAR(window->Values()[iDN], SliderValue(imported[iDN], 70), 0.0);
}

TEST_F(Explore, TypedValuesTakeTheirUnitAndRefuseAnother)
{
    Open(2);
    struct Case {
        int k;
        const char* text;
        double value;  // NaN: refused
    };
    const double refused = std::nan("");
    const Case cases[] = {
        {iWB, "0.8u", 0.8e-6},
        {iWB, "0,9 \u00B5m", 0.9e-6},
        {iWB, "1.1e-6m", 1.1e-6},
        {iDN, "1.5e-3 m\u00B2/s", 1.5e-3},
        {iDN, "2e-3 m2/s", 2e-3},
        {iS, "3e-8 m\u00B2", 3e-8},
        {iNB0, "4e9 1/m\u00B3", 4e9},
        {iWB, "2 V", refused},
        {iDN, "1e-3 m/s", refused},
        {iWB, "abc", refused},
        {iWB, "-1u", refused},
    };
    for (const Case& c : cases) {
        // Accepted values stay in force for the next cases: "2 V", "abc" and "-1u" must leave WB
        // at 1.1e-6, the last width that was taken.
        const double old = window->Values()[static_cast<size_t>(c.k)];
        const bool taken = window->TypeQuantity(c.k, QString::fromUtf8(c.text));
        if (std::isnan(c.value)) {
            EXPECT_FALSE(taken) << c.text;
            EXPECT_EQ(window->Values()[static_cast<size_t>(c.k)], old) << c.text;
            EXPECT_FALSE(window->findChild<QLabel*>("Status")->text().isEmpty()) << c.text;
        } else {
            EXPECT_TRUE(taken) << c.text << ": " << window->findChild<QLabel*>("Status")->text().toStdString();
            // One part in 1e12 leaves room for the rounding when a prefix such as u is applied.
            EXPECT_NEAR(window->Values()[static_cast<size_t>(c.k)], c.value, 1e-12 * c.value) << c.text;
        }
    }
    // A typed value is the track bar's new centre.
    EXPECT_EQ(window->findChild<QSlider*>("Track_WB")->value(), CentrePosition);
    EXPECT_TRUE(window->TypeTemperature("85 \u00B0C"));
    EXPECT_EQ(window->Temperature(), 85.0);
    EXPECT_TRUE(window->TypeTemperature("-20C"));
    // -300 lies below absolute zero, about -273 °C, and 20 A has the wrong unit. The last check
    // shows that neither replaced the accepted -20.
    EXPECT_FALSE(window->TypeTemperature("-300"));
    EXPECT_FALSE(window->TypeTemperature("20 A"));
    EXPECT_EQ(window->Temperature(), -20.0);
}

TEST_F(Explore, SaveAsNewRecordAddsOneRecordWithTheExploredValues)
{
    Open(1);
    window->findChild<QSlider*>("Track_WB")->setValue(40);
    // Copied before the save, to be compared with what comes back from the file at the end.
    const EditorValues explored = window->Values();
    // Armed first, because SaveAsNewClick asks for the name in a modal dialog and does not return
    // until that is answered.
    qimtest::WhenModal<QInputDialog>([](QInputDialog* ask) {
        ask->setTextValue("2N2222A thin base");
        ask->accept();
    });
    window->SaveAsNewClick();
    const auto after = qimtest::ReadDatabase(host, file);
    ASSERT_EQ(after.size(), before.size() + 1);
    for (size_t r = 0; r < before.size(); ++r)
        EXPECT_EQ(after[r].numbers, before[r].numbers) << "record " << r + 1;
    EXPECT_EQ(after.back().name, u"2N2222A thin base");
    // The text is carried over from record 1, the one that was opened.
    EXPECT_EQ(after.back().text, before[0].text);
    // The window now stands on the new record; counted from 1, its number equals the size of the
    // list.
    EXPECT_EQ(window->Record(), static_cast<int32_t>(after.size()));
    EXPECT_FALSE(window->Changed());
    // The new record holds the explored values: imported, it gives them back.
    ASSERT_TRUE(ImportRecord(static_cast<int32_t>(after.size())));
    // The concentrations are stored as dopings, ni² / value, and turned back on import, so their
    // last bits may differ; hence the relative tolerance instead of equality.
    for (int k = 0; k < WorkingValueCount; ++k)
        EXPECT_NEAR(State().ParEd[static_cast<size_t>(k)], explored[static_cast<size_t>(k)],
                    1e-12 * explored[static_cast<size_t>(k)])
            << k;
}

TEST_F(Explore, ReplaceAsksAsTheSelectorDoesAndCancelWritesNothing)
{
    Open(3);
    // 75 / 50 makes LB 1.5 times as long, so the record must differ after the replacement.
    window->findChild<QSlider*>("Track_LB")->setValue(75);
    QString question;
    // The box's text is stored through a reference, so it can be read after the box has closed.
    // The flag is copied, because the callback runs after this lambda has returned.
    auto answer = [&question](bool replace) {
        qimtest::WhenModal<QMessageBox>([&question, replace](QMessageBox* box) {
            question = box->text();
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == (replace ? QMessageBox::AcceptRole : QMessageBox::RejectRole)) {
                    button->click();
                    return;
                }
        });
    };
    // Cancel is tried first, on the untouched file. The second round then also shows that the
    // explored values survived the refusal.
    answer(false);
    window->ReplaceClick();
    EXPECT_TRUE(question.contains(QString::fromStdU16String(before[2].name))) << question.toStdString();
    EXPECT_EQ(qimtest::ReadDatabase(host, file).at(2).numbers, before[2].numbers);
    EXPECT_TRUE(window->Changed());

    answer(true);
    window->ReplaceClick();
    const auto after = qimtest::ReadDatabase(host, file);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after[2].numbers, before[2].numbers);
    // LB is stored as it is, without the detour through ni, so exact equality can be asked for.
    EXPECT_EQ(after[2].numbers[16], window->Values()[iLB]);  // field 16 is LB
    EXPECT_FALSE(window->Changed());
}

TEST_F(Explore, ClosingWithUnsavedValuesAsksFirst)
{
    Open(1);
    window->findChild<QSlider*>("Track_LE")->setValue(60);
    bool asked = false;
    qimtest::WhenModal<QMessageBox>([&asked](QMessageBox* box) {
        asked = true;
        box->button(QMessageBox::Cancel)->click();
    });
    window->reject();
    // The visibility alone would not be enough: a window that ignored reject() would stay open
    // too.
    EXPECT_TRUE(asked);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Explore, ASweepInSlicesGivesTheCurvesOfTheWholeSweep)
{
    ASSERT_TRUE(ImportRecord(1));
    ModuleState& state = State();
    // Slices are swept at the same time, so each has a bench of its own. This function makes
    // another one for the imported record with the same arguments, and nullptr reports that the
    // circuit could not be built.
    auto build = [&]() -> std::unique_ptr<TestBenchState> {
        auto bench = std::make_unique<TestBenchState>();
        if (!BuildTestCircuit(*bench, state.ownerWindow, &host.table, &host.parameters, 1, 9))
            return nullptr;
        return bench;
    };
    std::unique_ptr<TestBenchState> whole = build();
    ASSERT_NE(whole, nullptr);
    // Taken once and applied to the whole bench and to the first slice, so both runs cover the
    // same range.
    const BenchSettings settings = ComputeDefaults(whole->DptTest).settings;
    ApplySettings(*whole, settings);
    SweepRecorder wholeRun;
    ASSERT_TRUE(RunMeasurement(*whole, &host.table, &host.parameters, wholeRun).completed);
    const SweepRun& expected = wholeRun.Run();
    // The number of slices is limited to half the number of curves, so 8 curves are the least with
    // which the count of 4 below is reached.
    ASSERT_GE(expected.curves.size(), 8u);

    for (unsigned count : {1u, 3u, 4u, 100u}) {
        std::unique_ptr<TestBenchState> first = build();
        ApplySettings(*first, settings);
        std::vector<std::unique_ptr<TestBenchState>> slices = SliceSweep(std::move(first), count, build);
        // 100 is more than the curves allow and is cut to half their number, rounded down: 8 or 9
        // curves give 4 slices.
        EXPECT_EQ(slices.size(), count == 100 ? expected.curves.size() / 2 : count);
        // Held through pointers, so the recorders keep their addresses while the vector grows; the
        // jobs store these addresses.
        std::vector<std::unique_ptr<SweepRecorder>> recorders;
        std::vector<SweepJob> jobs;
        for (auto& slice : slices) {
            recorders.push_back(std::make_unique<SweepRecorder>());
            jobs.push_back({slice.get(), recorders.back().get()});
        }
        SweepInParallel(jobs, &host.table, &host.parameters, static_cast<unsigned>(jobs.size()));
        SweepRun joined;
        // Joined in the order of the slices, not in the order in which they finish, so the curves
        // must come out as in the whole sweep.
        for (auto& recorder : recorders) {
            EXPECT_TRUE(recorder->Run().completed);
            for (SweepCurve& curve : recorder->Run().curves)
                joined.curves.push_back(curve);
            for (TypicalPoint& point : recorder->Run().typical)
                joined.typical.push_back(point);
        }
        // The sizes are asserted first because the loops below use the expected counts to index
        // the joined curves.
        ASSERT_EQ(joined.curves.size(), expected.curves.size()) << count << " slices";
        ASSERT_EQ(joined.typical.size(), expected.typical.size()) << count << " slices";
        for (size_t c = 0; c < expected.curves.size(); ++c) {
            // The tolerance is scaled by IbMaxi and not by the curve's own ibSet, so a curve at 0
            // is not held to a tolerance of 0.
            EXPECT_NEAR(joined.curves[c].ibSet, expected.curves[c].ibSet, 1e-12 * settings.IbMaxi) << c;
            ASSERT_EQ(joined.curves[c].points.size(), expected.curves[c].points.size()) << c;
            for (size_t p = 0; p < expected.curves[c].points.size(); ++p) {
                const CurvePoint& a = joined.curves[c].points[p];
                const CurvePoint& b = expected.curves[c].points[p];
                // The relative part, 1e-6 of the current, vanishes near ic = 0; the added 1e-12
                // keeps rounding noise there from failing the test.
                EXPECT_NEAR(a.ic, b.ic, 1e-6 * std::fabs(b.ic) + 1e-12) << count << " slices, curve " << c << ", point " << p;
                EXPECT_NEAR(a.vbe, b.vbe, 1e-6) << count << " slices, curve " << c << ", point " << p;
            }
        }
    }
}
