// The Win32 test bench window under Wine on a virtual display, driven by
// messages as a user drives it: its activation's texts, a whole measurement
// whose two charts are what the sweep's points give on the Windows canvas,
// the pointer's read-out, a stop during a run with the close refused
// meanwhile, the help key, and "Export chart".
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "benchwindow/win32/FenTestTr.h"
#include "contract/HostTools.h"
#include "contract/PluginExports.h"
#include "platform/Bitmap.h"
#include "platform/Text.h"
#include "plugin/MathLibrary.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "testbench/BenchPicture.h"
#include "testbench/ImportValues.h"
#include "testbench/Sweep.h"
#include "testbench/TestBench.h"
#include "tests/support/FileText.h"
#include "tests/support/HostHarness.h"
#include "tests/win32/WindowDriver.h"

using namespace qimtra;
using qimtest::Driver;

extern "C" bool QimTraPlot(TabDll* PD, PTPa* Parms, const QimPlotRequest* request, QimPlotResult* result);
extern "C" bool QimTraExplore(TabDll* PD, PTPa* Parms, int32_t record);

namespace {

constexpr std::string_view Layout = "TFenTestTr";

HWND Part(HWND window, std::string_view name) { return qimtest::ControlOf(window, Layout, name); }

bool Down(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Waits until `done` holds, asking every 10 ms; false after 120 s.
template <class Done>
bool Until(Done done)
{
    for (int k = 0; k < 12000; ++k) {
        if (done())
            return true;
        Sleep(10);
    }
    return done();
}

// The picture a chart control shows, read once its thread has painted.
platform::BitmapImage Chart(HWND window, std::string_view name)
{
    HWND chart = Part(window, name);
    UpdateWindow(chart);
    platform::BitmapImage pixels;
    platform::ReadBitmap(reinterpret_cast<HBITMAP>(SendMessageW(chart, STM_GETIMAGE, IMAGE_BITMAP, 0)), &pixels);
    return pixels;
}

// The sweep again, drawn on plain pixels by the bench core.
class DrawingSink : public MeasureSink {
public:
    BenchPicture upper, lower;
    DrawingSink() { ReloadCharts(upper, lower); }
    void TracePoint(const PointTrace& point) override { DrawPoint(point, upper, lower); }
    void TraceHyperbole(const std::vector<HyperbolePoint>& points) override { DrawHyperbole(points, upper); }
    void EnvoiTexte(const std::u16string&) override {}
    bool TerminationRequested() override { return false; }
};

int Differing(const platform::BitmapImage& a, const platform::BitmapImage& b)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    int n = 0;
    for (size_t k = 0; k < a.pixels.size(); ++k)
        n += (a.pixels[k] | 0xFF000000u) != (b.pixels[k] | 0xFF000000u);
    return n;
}

int Count(const platform::BitmapImage& image, uint32_t pixel)
{
    return static_cast<int>(std::count_if(image.pixels.begin(), image.pixels.end(),
                                          [&](uint32_t p) { return (p | 0xFF000000u) == pixel; }));
}

// With QIM_SCREENSHOTS set: the window as the display shows it, frame and all,
// into that folder as NAME.png.
void SaveScreenshot(HWND window, const char* name)
{
    const char* folder = std::getenv("QIM_SCREENSHOTS");
    if (folder == nullptr || folder[0] == '\0')
        return;
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(300);
    RECT place{};
    GetWindowRect(window, &place);
    platform::BitmapImage shot;
    shot.width = place.right - place.left;
    shot.height = place.bottom - place.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = -shot.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC copy = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, shot.width, shot.height, screen, place.left, place.top, SRCCOPY);
    GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    shot.pixels.assign(pixels, pixels + static_cast<size_t>(shot.width) * shot.height);
    SelectObject(copy, old);
    DeleteObject(bitmap);
    DeleteDC(copy);
    ReleaseDC(nullptr, screen);
    std::filesystem::create_directories(folder);
    std::ofstream(std::filesystem::path(folder) / (std::string(name) + ".png"), std::ios::binary)
        << platform::EncodePng(shot);
}

class BenchWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = qimtest::TemporaryDatabaseFolder();
        host.SetDatabaseFolder(folder);
        PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);
        ModuleState& state = State();
        state.libraryTable = &host.table;
        state.parameterBlock = &host.parameters;
        state.ownerWindow = host.owner.Handle();
        state.databaseFile = platform::FromUtf8(folder + "/DBTrans.xml");
        BenchState().settings = {};
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Selects `record` as the selector's import does and shows the bench
    // modally while `act` runs on a driver thread with the window's handle.
    template <class Act>
    void ShowBench(int record, Act act)
    {
        ASSERT_TRUE(ImportRecord(record));
        host.window.Clear();
        Driver driver([&] {
            HWND window = qimtest::WaitForWindow(L"TFenTestTr");
            if (window == nullptr) {
                ADD_FAILURE() << "the test bench did not open";
                return;
            }
            act(window);
            if (IsWindow(window)) {
                PostMessageW(window, WM_CLOSE, 0, 0);
                EXPECT_TRUE(qimtest::WaitUntilGone(window));
            }
        });
        ShowTestBench(nullptr);
        driver.Join();
        // Closing released the circuit.
        EXPECT_EQ(BenchState().DptTest, nullptr);
        EXPECT_EQ(TFenTestTr::Open(), nullptr);
    }

    // The library finds itself in the host's table from entry 1 on (help), so it is not first.
    static std::vector<qimtest::LibraryEntry> Libraries()
    {
        std::vector<qimtest::LibraryEntry> libraries = qimtest::DefaultLibraries();
        std::rotate(libraries.begin(), libraries.begin() + 1, libraries.end());
        return libraries;
    }
    qimtest::HostHarness host{Libraries()};
    std::string folder;
};

class Measurement : public BenchWindow, public ::testing::WithParamInterface<int> {};

TEST_P(Measurement, DrawnByMessagesTheChartsAreTheSweepsOnTheWindowsCanvas)
{
    const int record = GetParam();
    ShowBench(record, [&](HWND window) {
        HWND afficher = Part(window, "Afficher");
        const std::string caption = qimtest::WindowTextUtf8(window);
        EXPECT_EQ(caption.substr(caption.size() - 4), record == 4 ? " PNP" : " NPN") << caption;
        EXPECT_EQ(qimtest::WindowTextUtf8(afficher), platform::ToUtf8(ChargeTexte(9)));
        EXPECT_EQ(qimtest::WindowTextUtf8(Part(window, "Vce")), platform::ToUtf8(FormatQim(
                                                                    MathEntry<FloatToStrQimFn>("FloatToStrQim"), 1.0)));
        const platform::BitmapImage blank = Chart(window, "HautTra");

        const auto start = std::chrono::steady_clock::now();
        qimtest::ClickButton(afficher);
        EXPECT_TRUE(Down(afficher));
        ASSERT_TRUE(Until([&] { return !Down(afficher); }));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("record %d: Draw to the last point %.2f s\n", record, seconds);

        const platform::BitmapImage upper = Chart(window, "HautTra"), lower = Chart(window, "BasTra");
        DrawingSink sink;
        const MeasureSummary summary = RunMeasurement(BenchState(), &host.table, &host.parameters, sink);
        ASSERT_TRUE(summary.completed);
        ASSERT_GT(summary.points, 300);
        // GDI's lines on the window's bitmaps, pixel for pixel the bench core's.
        EXPECT_EQ(Differing(upper, sink.upper.Pixels()), 0);
        EXPECT_EQ(Differing(lower, sink.lower.Pixels()), 0);
        // And something was drawn in each colour: the curves, the transfer and input curves, the power curve.
        EXPECT_GT(Count(upper, PixelOfPen(RedPen)), 300);
        EXPECT_GT(Count(upper, PixelOfPen(BluePen)), 0);
        EXPECT_GT(Count(lower, PixelOfPen(AquaPen)), 0);
        EXPECT_GT(Count(upper, 0xFF000000u), Count(blank, 0xFF000000u));
        SendMessageW(Part(window, "HautTra"), WM_MOUSEMOVE, 0, MAKELPARAM(400, 120));
        SaveScreenshot(window, record == 4 ? "testbench-win32-pnp" : "testbench-win32-npn");
    });
    // The run is framed by its start and stop lines, and nothing else came.
    const std::vector<std::string> lines = host.window.LinesUtf8();
    ASSERT_EQ(lines.size(), 2u) << (lines.empty() ? "" : lines.back());
    EXPECT_EQ(lines[0].rfind("0132;QimTra.dll; ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("Program start"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("Program stop"), std::string::npos) << lines[1];
}

INSTANTIATE_TEST_SUITE_P(NpnAndPnp, Measurement, ::testing::Values(1, 4));

TEST_F(BenchWindow, ThePointerReadOutFollowsTheScales)
{
    ShowBench(1, [&](HWND window) {
        // The display's own pointer away from the window, so that only these moves reach it.
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
        Sleep(200);
        SendMessageW(window, WM_NULL, 0, 0);
        HWND upper = Part(window, "HautTra");
        const BenchSettings& settings = BenchState().settings;
        auto* format = MathEntry<FloatToStrQimFn>("FloatToStrQim");
        SendMessageW(upper, WM_MOUSEMOVE, 0, MAKELPARAM(218, 255));
        EXPECT_EQ(qimtest::WindowTextUtf8(Part(window, "xVceIb")), "Vce=0V");
        EXPECT_EQ(qimtest::WindowTextUtf8(Part(window, "yIc")), "Ic=0A");
        SendMessageW(upper, WM_MOUSEMOVE, 0, MAKELPARAM(547, 3));
        EXPECT_EQ(qimtest::WindowTextUtf8(Part(window, "xVceIb")),
                  "Vce=" + platform::ToUtf8(FormatQim(format, settings.VceMaxi)) + "V");
        EXPECT_EQ(qimtest::WindowTextUtf8(Part(window, "yIc")),
                  "Ic=" + platform::ToUtf8(FormatQim(format, settings.IcMaxi)) + "A");
        // At y = 256 the Ic label keeps its text; left of the axis x reads Ib.
        SendMessageW(upper, WM_MOUSEMOVE, 0, MAKELPARAM(217, 256));
        EXPECT_EQ(qimtest::WindowTextUtf8(Part(window, "xVceIb")),
                  "Ib=" + platform::ToUtf8(FormatQim(format, settings.IbMaxi / 132)) + "A");
        EXPECT_EQ(qimtest::WindowTextUtf8(Part(window, "yIc")),
                  "Ic=" + platform::ToUtf8(FormatQim(format, settings.IcMaxi)) + "A");
    });
}

// The cursor the window sets over itself, asked in its own thread.
HCURSOR CursorOver(HWND window)
{
    HCURSOR cursor = nullptr;
    const std::function<void()> ask = [&] {
        SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        cursor = GetCursor();
    };
    SendMessageW(window, RunSynchronized, 0, reinterpret_cast<LPARAM>(&ask));
    return cursor;
}

TEST_F(BenchWindow, AStopDuringARunEndsItAndTheCloseIsRefusedMeanwhile)
{
    ShowBench(1, [&](HWND window) {
        HWND afficher = Part(window, "Afficher");
        EXPECT_NE(CursorOver(window), LoadCursorW(nullptr, IDC_WAIT));
        qimtest::ClickButton(afficher);
        ASSERT_TRUE(Down(afficher));
        EXPECT_EQ(CursorOver(window), LoadCursorW(nullptr, IDC_WAIT));
        // Closing while it runs: the window stays (an accepted close ends its loop and destroys it).
        SendMessageW(window, WM_CLOSE, 0, 0);
        Sleep(300);
        SendMessageW(window, WM_NULL, 0, 0);
        EXPECT_TRUE(IsWindow(window));
        EXPECT_TRUE(Down(afficher));
        qimtest::ClickButton(afficher);
        EXPECT_FALSE(Down(afficher));
        EXPECT_NE(CursorOver(window), LoadCursorW(nullptr, IDC_WAIT));
        ASSERT_TRUE(Until([&] {
            SendMessageW(window, WM_NULL, 0, 0);
            return TFenTestTr::Open() != nullptr && !TFenTestTr::Open()->Measuring();
        }));
    });
    const std::vector<std::string> lines = host.window.LinesUtf8();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines.front().find("Program start"), std::string::npos) << lines.front();
    EXPECT_NE(lines.back().find("Program stop"), std::string::npos) << lines.back();
}

// The entries of the figure and of the explore window say plainly why they draw nothing here.
TEST_F(BenchWindow, TheFigureAndTheExploreWindowSayTheyNeedQt)
{
    QimPlotResult result{};
    const QimPlotRequest request{};
    EXPECT_FALSE(QimTraPlot(&host.table, &host.parameters, &request, &result));
    EXPECT_EQ(result.outcome, QimPlotFailed);
    EXPECT_FALSE(QimTraExplore(&host.table, &host.parameters, 1));
    EXPECT_EQ(host.window.LinesUtf8(),
              (std::vector<std::string>{
                  "0101;QimTra.dll;QimTraPlot: the curve-tracer figure is drawn with Qt, which this build does not have",
                  "0101;QimTra.dll;QimTraExplore: the explore window shows the curve-tracer figure, which is drawn with "
                  "Qt, which this build does not have"}));
}

TEST_F(BenchWindow, TabGoesThroughTheEditsInTheDesignsOrder)
{
    std::vector<std::string> order;
    ShowBench(1, [&](HWND window) {
        HWND at = Part(window, "IncIb");
        for (int k = 0; k < 6; ++k) {
            for (const char* name : {"IncIb", "IbMax", "Vce", "Tempera", "IcMx", "VceMx"})
                if (Part(window, name) == at)
                    order.push_back(name);
            at = GetNextDlgTabItem(window, at, FALSE);
        }
    });
    EXPECT_EQ(order, (std::vector<std::string>{"IncIb", "Tempera", "VceMx", "IcMx", "Vce", "IbMax"}));
}

TEST_F(BenchWindow, F1AsksTheHostForHelpOnTopicFour)
{
    // The key goes through the window's loop, as a typed one does; the close after it.
    ShowBench(1, [&](HWND window) { PostMessageW(Part(window, "Vce"), WM_KEYDOWN, VK_F1, 1); });
    int helps = 0;
    for (const qimtest::SentMessage& m : host.window.messages)
        if (m.msg == WM_USER + 10) {
            ++helps;
            EXPECT_EQ(m.wParam, 4u);
        }
    EXPECT_EQ(helps, 1);
}

TEST_F(BenchWindow, ExportChartWritesTheTwoChartsAsShownAsBmpOrPng)
{
    const std::string bmp = folder + "/charts ü.bmp", png = folder + "/charts.png";
    platform::BitmapImage upper, lower;
    bool written = false;
    ShowBench(4, [&](HWND window) {
        HWND afficher = Part(window, "Afficher");
        qimtest::ClickButton(afficher);
        ASSERT_TRUE(Until([&] { return !Down(afficher); }));
        upper = Chart(window, "HautTra");
        lower = Chart(window, "BasTra");
        // The window's own thread writes, as its button would after the file dialog.
        for (const std::string& file : {bmp, png}) {
            const std::u16string name = platform::FromUtf8(file);
            const std::function<void()> call = [&] { written = TFenTestTr::Open()->ExportChart(name); };
            SendMessageW(window, RunSynchronized, 0, reinterpret_cast<LPARAM>(&call));
            EXPECT_TRUE(written) << file;
        }
    });
    const platform::BitmapImage expected = ChartsPicture(upper, lower);
    const std::string bytes = qimtest::ReadFile(bmp);
    platform::BitmapImage read;
    ASSERT_TRUE(platform::DecodeBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &read));
    EXPECT_EQ(Differing(read, expected), 0);
    EXPECT_EQ(qimtest::ReadFile(png), platform::EncodePng(expected));
    for (const std::string& line : host.window.LinesUtf8())
        EXPECT_EQ(line.rfind("0101;", 0), std::string::npos) << line;
}

// The visible system dialog that `owner` opened, or null.
HWND DialogOwnedBy(HWND owner)
{
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w != nullptr;
         w = FindWindowExW(nullptr, w, L"#32770", nullptr))
        if (GetWindow(w, GW_OWNER) == owner && IsWindowVisible(w))
            return w;
    return nullptr;
}

TEST_F(BenchWindow, ExportChartAsksForAFileAndWritesTheChartsAsTheyStoodBeforeTheDialog)
{
    const std::string file = folder + "/from the dialog.bmp";
    platform::BitmapImage upper, lower;
    ShowBench(1, [&](HWND window) {
        HWND afficher = Part(window, "Afficher");
        qimtest::ClickButton(afficher);
        ASSERT_TRUE(Until([&] { return !Down(afficher); }));
        upper = Chart(window, "HautTra");
        lower = Chart(window, "BasTra");
        // Posted: the click's handler waits in the dialog's loop.
        PostMessageW(Part(window, "ExportChart"), BM_CLICK, 0, 0);
        HWND dialog = nullptr;
        ASSERT_TRUE(Until([&] { return (dialog = DialogOwnedBy(window)) != nullptr; }));
        const std::wstring name = std::filesystem::path(platform::FromUtf8(file)).make_preferred().wstring();
        HWND edit = GetDlgItem(dialog, 1148);  // the file name box of the common dialog
        if (edit == nullptr)
            edit = GetDlgItem(dialog, 1152);
        if (edit == nullptr) {
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            FAIL() << "the file dialog has no file name box";
        }
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        if (!qimtest::WaitUntilGone(dialog, 10000)) {
            ADD_FAILURE() << "the file dialog took no " << platform::ToUtf8(Narrow(name));
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
        SendMessageW(window, WM_NULL, 0, 0);
    });
    const std::string bytes = qimtest::ReadFile(file);
    platform::BitmapImage read;
    ASSERT_TRUE(platform::DecodeBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &read));
    EXPECT_EQ(Differing(read, ChartsPicture(upper, lower)), 0);
}

}  // namespace
