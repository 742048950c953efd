// The technology-parameter editor in Qt: twelve track bars over the working
// values, the three derived results as numbers and bars, import and export
// through the selector, and the test bench. Its steps are those of
// EditorSession.h; this window shows them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "editor/EditorSession.h"

class QFileDialog;
class QLineEdit;
class QSlider;
class Ui_TFenPTrU2;

namespace qimtra {

class TFenPTrU2 : public QDialog {
    Q_OBJECT

public:
    explicit TFenPTrU2(QWidget* parent = nullptr);
    ~TFenPTrU2() override;

    // The file dialog of Import and Export.
    QFileDialog* Repertoire = nullptr;

    void FormCreate();
    void FormActivate();
    void DNTckBChange();
    void ImportClick();
    void ExporterClick();
    void DonneeClick();
    void ReinitClick();
    void TesterClick();
    void QuitterClick();
    void FormHelp();

    void CalParEd();
    void CurseurEd();
    void ReinitEd();

    // True when the title of the result is shown red (BetaF, BetaR, IS0).
    bool ShowsRed(int result) const { return red_[result]; }

    // A value typed into the box of working value k (ParEd index), with or
    // without its unit: it becomes the value and its bar's new centre. False
    // when refused; the reason is then LastRefusal() and the box's tooltip.
    bool TypeValue(int k, const QString& text);
    const QString& LastRefusal() const { return refusal_; }
    // True when the working values differ from those the file holds.
    bool Changed() const;

    // Escape, the close box and Quitter ask before unsaved values are dropped.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Runs Repertoire; the chosen file, or nothing when it was cancelled.
    std::optional<QString> ChooseFile();
    void ShowValues();
    void ShowResults(const EditorResultsShown& shown);
    std::array<int, WorkingValueCount> BarPositions() const;
    void CentreBars();
    void ColourResult(int result, bool red);

    Ui_TFenPTrU2* ui_;
    std::array<QSlider*, WorkingValueCount> bars_{};   // by ParEd index
    std::array<QLineEdit*, WorkingValueCount> edits_{};  // by ParEd index
    std::array<bool, 3> red_{};
    QString refusal_;
    bool active_ = false;
};

}  // namespace qimtra
