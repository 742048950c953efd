// The plug-in's figure entry called as a host other than qimhost may call it:
// the request's own checks, which qimhost's option checks never let a request
// reach. A refused request computes and writes nothing and says why.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "contract/HostTools.h"
#include "contract/PluginExports.h"
#include "tests/figure/FigureFixture.h"
#include "tests/support/HostHarness.h"

// The bool it returns goes unused here: Run judges a call by the QimPlotResult alone.
QIM_EXPORT bool QimTraPlot(TabDll* PD, PTPa* Parms, const QimPlotRequest* request, QimPlotResult* result);

namespace {

namespace fs = std::filesystem;

// Each test takes a request from Request, changes what it needs and passes it to Run, which calls
// the entry on the host that SetUp prepared.
class PlotEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        figuretest::EnsureApplication();
        folder_ = qimtest::TemporaryDatabaseFolder();
        // The folder is set before PElectro is called, and PElectro gets the same table that Run
        // later hands to QimTraPlot.
        host_.SetDatabaseFolder(folder_);
        PElectro(host_.owner.Handle(), host_.window.Handle(), 9, &host_.table);
        // Only the name is made here, not the file, so a file found at this path after a run was
        // written by the entry.
        file_ = qimtest::Utf16((fs::path(folder_) / "figure.svg").string());
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A request that is drawn as it stands: record 1 with the bench's defaults.
    QimPlotRequest Request()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QimPlotRequest q{};
        // The NaNs are written out because fields left to the empty braces would be 0, which is a
        // number like any other and not a mark for "use the default".
        q.settings = {1, nan, nan, nan, nan, nan, nan};
        q.width = QimPlotDefaultWidth;
        q.height = QimPlotDefaultHeight;
        // The request borrows the characters of file_, so it must not outlive the fixture, and
        // file_ must not change while a request is in use.
        q.file = file_.c_str();
        return q;
    }

    QimPlotResult Run(const QimPlotRequest& q)
    {
        QimPlotResult r{};
        // Starts at a count no run can give, so a test that expects 0 sweeps shows that the entry
        // set the field itself.
        r.sweeps = -1;
        QimTraPlot(&host_.table, &host_.parameters, &q, &r);
        return r;
    }

    qimtest::HostHarness host_;
    std::string folder_;
    std::u16string file_;
};

TEST_F(PlotEntry, ARequestOutsideItsLimitsIsRefusedWithItsReason)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The arrays are static so that the lambdas below can name them without a capture, which their
    // conversion to plain function pointers requires. The valid 25.0 comes first, so a check of
    // the first entry alone would miss the bad one.
    static const double absoluteZero[] = {25.0, -273.15};
    static const double notANumber[] = {nan};
    static const double infinite[] = {inf};
    static const double nine[] = {-40, -20, 0, 20, 40, 60, 80, 100, 120};
    struct Case {
        const char* name;
        void (*change)(QimPlotRequest&);
        const char* reason;
    };
    // Each case spoils a request that is otherwise drawn, so the reason can come only from that
    // change. The -1 % tolerance leaves spread at 0: tolerances are checked even when no spread is
    // asked for.
    const Case cases[] = {
        {"tolerance of Is0 150 %", [](QimPlotRequest& q) { q.spread = 5, q.tolerances[0] = 150; },
         "a tolerance must be 0 to 100 %, not 150"},
        {"tolerance of C 101 %", [](QimPlotRequest& q) { q.spread = 5, q.tolerances[4] = 101; },
         "a tolerance must be 0 to 100 %, not 101"},
        {"tolerance of Br -1 %", [](QimPlotRequest& q) { q.tolerances[2] = -1; }, "a tolerance must be 0 to 100 %, not -1"},
        {"spread 1001", [](QimPlotRequest& q) { q.spread = QimPlotMaxSpread + 1; },
         "the spread must be 1 to 1000 sweeps, not 1001"},
        {"spread -1", [](QimPlotRequest& q) { q.spread = -1; }, "the spread must be 1 to 1000 sweeps, not -1"},
        {"nine temperatures", [](QimPlotRequest& q) { q.temperatures = nine, q.temperatureCount = 9; },
         "at most 8 temperatures can be overlaid"},
        {"-1 temperatures", [](QimPlotRequest& q) { q.temperatures = nine, q.temperatureCount = -1; },
         "at most 8 temperatures can be overlaid"},
        {"temperatures missing", [](QimPlotRequest& q) { q.temperatures = nullptr, q.temperatureCount = 2; },
         "at most 8 temperatures can be overlaid"},
        {"-273.15 degC among the temperatures",
         [](QimPlotRequest& q) { q.temperatures = absoluteZero, q.temperatureCount = 2; },
         "a temperature must be above -273.15 °C"},
        {"a temperature that is not a number",
         [](QimPlotRequest& q) { q.temperatures = notANumber, q.temperatureCount = 1; },
         "a temperature must be above -273.15 °C"},
        {"an infinite temperature", [](QimPlotRequest& q) { q.temperatures = infinite, q.temperatureCount = 1; },
         "a temperature must be above -273.15 °C"},
        {"-273.15 degC as the settings' temperature", [](QimPlotRequest& q) { q.settings.Tempe = -273.15; },
         "a temperature must be above -273.15 °C"},
        {"threads -1", [](QimPlotRequest& q) { q.threads = -1; }, "the number of threads cannot be negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh request for each case keeps one case's change out of the next.
        QimPlotRequest q = Request();
        c.change(q);
        const QimPlotResult r = Run(q);
        EXPECT_EQ(r.outcome, QimPlotRefused);
        EXPECT_EQ(qimtest::Utf8(r.reason), c.reason);
        EXPECT_EQ(r.sweeps, 0);
        EXPECT_FALSE(fs::exists(qimtest::Utf8(file_.c_str())));
        // The reason is returned in the result only; nothing is printed in the host's window.
        EXPECT_TRUE(host_.window.LinesUtf8().empty());
    }
}

// The limits themselves are drawn: tolerances of 100 %, eight temperatures.
TEST_F(PlotEntry, ARequestAtItsLimitsIsDrawn)
{
    static const double eight[] = {-40, -15, 10, 25, 50, 75, 100, 125};
    QimPlotRequest q = Request();
    // Steps of 0.5 mA up to 1 mA keep each of the sweeps small.
    q.settings.IbMaxi = 1e-3;
    q.settings.PasIb = 5e-4;
    q.temperatures = eight;
    q.temperatureCount = QimPlotMaxTemperatures;
    q.spread = 1;
    for (int32_t& t : q.tolerances)
        t = 100;
    const QimPlotResult r = Run(q);
    EXPECT_EQ(r.outcome, QimPlotWritten) << qimtest::Utf8(r.reason);
    // Each temperature has its nominal sweep plus one spread sweep: 8 * (1 + 1) = 16.
    EXPECT_EQ(r.sweeps, 16);
    EXPECT_EQ(r.completed, 16);
    EXPECT_TRUE(fs::exists(qimtest::Utf8(file_.c_str())));
}

}  // namespace
