// The explore window of a stored transistor: a track bar and a typed value for
// each of the editor's twelve construction quantities and for the temperature,
// the curve-tracer figure of the bench's default sweep redrawn as they move,
// BetaF, BetaR and IS0 beside it, and the values saved as a new record or in
// place of the explored one (with the selector's questions). Each change
// sweeps a bench of its own in a worker (ExploreSweeper); the newest wins.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QDialog>

#include "editor/EditorLogic.h"
#include "editor/UtilTrU2.h"
#include "explorer/ExploreSweeper.h"
#include "figure/FigureData.h"
#include "model/DataBlock.h"
#include "plugin/StoredRecord.h"
#include "testbench/TestBench.h"

class QGraphicsView;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace qimtra {

class FigureScene;

// The temperature's track bar, in °C.
inline constexpr int ExploreTemperatureLow = -55;
inline constexpr int ExploreTemperatureHigh = 175;

class ExploreWindow : public QDialog {
    Q_OBJECT

public:
    // The selected transistor of the module state (NumTr, NomTr, TypeTr, ParEd,
    // as an import leaves them) is explored; PD and Parms are the host's.
    ExploreWindow(TabDll* PD, PTPa* Parms, QWidget* parent = nullptr);
    ~ExploreWindow() override;

    // False when the explored record could not be read or its bench built
    // (reported to the message window); the window then shows nothing to explore.
    bool Opened() const { return opened_; }

    const EditorValues& Values() const { return values_; }
    double Temperature() const { return temperature_; }
    const EditorResults& Results() const { return results_; }
    int32_t Record() const { return record_; }
    // The generation of the sweep the figure shows (0: none yet), the newest
    // started, and how many were stopped by a newer position.
    uint64_t ShownGeneration() const { return shownGeneration_; }
    uint64_t NewestGeneration() const { return sweeper_ ? sweeper_->Newest() : 0; }
    size_t CancelledSweeps() const { return cancelled_; }
    // Milliseconds from the change of a value to the figure drawn of it (the
    // last one drawn); negative before the first.
    double LastLatencyMs() const { return latencyMs_; }
    // The figure on show, null before the first sweep ended.
    const FigureScene* Figure() const { return figure_.get(); }
    // True when the values differ from those last saved or imported.
    bool Changed() const { return changed_; }

    // What the controls do, for the tests as for the user.
    void MoveQuantity(int k, int position);
    void MoveTemperature(int celsius);
    // A typed value, with or without its unit; false (and the reason shown) when refused.
    bool TypeQuantity(int k, const QString& text);
    bool TypeTemperature(const QString& text);
    void SaveAsNewClick();
    void ReplaceClick();

    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void ValuesChanged();
    void StartSweep(std::chrono::steady_clock::time_point asked);
    void SweepEnded(const std::shared_ptr<ExploreSweep>& sweep);
    void DrawFigure();
    void ShowResults();
    void ShowValue(int k);
    void ShowTemperature();
    void SetStatus(const QString& text, bool refusal);
    bool ReadExplored();
    void Save(bool asNew);

    TabDll* PD_;
    PTPa* Parms_;
    bool opened_ = false;
    bool changed_ = false;

    int32_t record_ = 0;
    int32_t type_ = 0;
    std::u16string name_;
    std::optional<StoredFields> stored_;
    SourceEd source_;
    EditorValues reference_{};
    EditorValues values_{};
    double temperature_ = 25.0;
    EditorResults results_;
    BenchSettings settings_;
    std::array<double, IndexIS0 + 1> ratedDpt_{};  // the first bench's data block: the safe operating area

    std::unique_ptr<ExploreSweeper> sweeper_;
    uint64_t shownGeneration_ = 0;
    size_t cancelled_ = 0;
    double latencyMs_ = -1.0;
    std::optional<SweepRun> shownRun_;
    std::unique_ptr<FigureScene> figure_;

    std::array<QSlider*, WorkingValueCount> tracks_{};
    std::array<QLineEdit*, WorkingValueCount> edits_{};
    QSlider* temperatureTrack_ = nullptr;
    QLineEdit* temperatureEdit_ = nullptr;
    std::array<QLabel*, 3> resultLabels_{};
    QLabel* status_ = nullptr;
    QGraphicsView* view_ = nullptr;
    QPushButton* saveNew_ = nullptr;
    QPushButton* replace_ = nullptr;
};

}  // namespace qimtra
