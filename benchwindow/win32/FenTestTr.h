// The test bench window of the Windows build: the characteristic curves of the
// transistor being edited, solved on the bench's own circuit by the
// measurement thread, with a read-out of the pointer's coordinates. A thin
// front end: what it shows and reads comes from testbench/BenchForm.h and
// testbench/BenchPicture.h, as the Qt window's does.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "benchwindow/win32/CalMesure.h"
#include "platform/Bitmap.h"
#include "widgets/win32/FormWindow.h"

namespace qimtra {

struct BenchSettings;

class TFenTestTr final : public FormWindow, private MeasureWindow {
public:
    TFenTestTr();
    ~TFenTestTr() override;

    void FormActivate();
    void AfficherClick();
    // "Export chart": asks for a file, then ExportChart.
    void ExportChartClick();
    // Writes the two charts as they stand to `file`: a BMP file when its name
    // ends in ".bmp", a PNG file otherwise (the curve-tracer figure needs Qt,
    // which this build does not have, and the note says so). False when it
    // failed; the reason went to the message window.
    bool ExportChart(const std::u16string& file);
    void HautTraMouseMove(int x, int y);
    bool FormCloseQuery();

    // True while a measurement thread exists that has not ended.
    bool Measuring() const;
    // The two chart controls.
    HWND HautTra() const;
    HWND BasTra() const;

    // The window that is open, if any (it exists at most once).
    static TFenTestTr* Open();

protected:
    void FormCreate() override;
    void Click(const ControlLayout& control) override;
    bool CanClose() override { return FormCloseQuery(); }
    int HelpTopic() const override { return 4; }
    LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    // Called in this window's thread by the measurement thread, which waits.
    void TracePoint(const PointTrace& point) override;
    void TraceHyperbole(const std::vector<HyperbolePoint>& points) override;
    void EnvoiTexte(const std::u16string& s1) override;
    void FinMesure() override;

    void HourglassCursor(bool on);
    void ReloadPictures();
    // The six settings as typed; null (and the refusal sent and shown) when one is no number.
    std::optional<BenchSettings> ReadTypedSettings();
    void ShowNote(std::u16string_view text);
    bool WriteCharts(const std::u16string& file, const platform::BitmapImage& charts);
    bool AfficherDown() const;
    void SetAfficher(bool down);

    HWND note_ = nullptr;  // below the layout: why a start was refused, what an export wrote
    std::shared_ptr<MeasureControl> control_;
    HANDLE thread_ = nullptr;
    bool hourglass_ = false;
};

// The editor's Tester button: the bench of the selected transistor, modal over `owner`.
void ShowTestBench(HWND owner);

}  // namespace qimtra
