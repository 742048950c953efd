// The test bench window: the characteristic curves of the transistor being
// edited, solved on the bench's own four-component circuit by the measurement
// thread, with a read-out of the pointer's coordinates.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QPointer>


class QCloseEvent;
class QLabel;
class Ui_TFenTestTr;

namespace qimtra {

class TCalMesure;
struct BenchSettings;
struct PointTrace;
struct HyperbolePoint;

class TFenTestTr : public QDialog {
    Q_OBJECT

public:
    explicit TFenTestTr(QWidget* parent = nullptr);
    ~TFenTestTr() override;

    void FormActivate();
    void AfficherClick();
    // "Export chart": asks for a file, then ExportChart.
    void ExportChartClick();
    // Writes the curve-tracer figure of the settings typed in the edits (a
    // sweep of a bench of its own: the window's circuit and charts stay as
    // they are) to `file` (.png, .svg or .pdf). False when refused or failed;
    // the reason went to the message window.
    bool ExportChart(const QString& file);
    void HautTraMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    bool FormHelp();
    bool FormCloseQuery();
    void FormClose();

    // True while a measurement thread exists that has not ended.
    bool Measuring() const;

    // Why the last Afficher or Export chart was refused; empty after one that went ahead.
    QString Refusal() const;

    // Called in this window's thread by the measurement thread, which waits.
    void TracePoint(const PointTrace& point);
    void TraceHyperbole(const std::vector<HyperbolePoint>& points);
    void EnvoiTexte(const std::u16string& s1);
    void FinMesure();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void HourglassCursor(bool on);
    // The six settings as typed; null (and the refusal sent and shown) when one is no number.
    std::optional<BenchSettings> ReadTypedSettings();
    void ShowRefusal(const QString& why);

    Ui_TFenTestTr* ui_;
    QLabel* refusal_ = nullptr;
    // The settings the charts' numbers show: the defaults, then those of the last measurement.
    std::unique_ptr<BenchSettings> scales_;
    QPointer<TCalMesure> calMesure_;
    bool hourglass_ = false;
    bool closed_ = false;
};

// The window that is open, if any (it exists at most once).
TFenTestTr* FenTestTr();

}  // namespace qimtra
