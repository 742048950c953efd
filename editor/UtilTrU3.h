// The selector over the stored transistors in Qt: a grid of names and
// descriptions; Valider imports the chosen record into the editor's working
// values or exports them into it, as the editor's ModeExport says. Its steps
// are those of SelectorSession.h; this window shows them.
#pragma once

#include <string>

#include <QDialog>

class Ui_TFenPTrU3;

namespace qimtra {

class TFenPTrU3 : public QDialog {
    Q_OBJECT

public:
    // `databaseFile` is the database file the window lists and edits.
    explicit TFenPTrU3(std::u16string databaseFile, QWidget* parent = nullptr);
    ~TFenPTrU3() override;

    void FormShow();
    void DBGrid2SelectCell(int ACol, int ARow);
    void ValiderClick();
    // Export only: the edited values as a new record under a name the user gives.
    void AjouterNouveauClick();
    void QuitterClick();
    void FormHelp();

    const std::u16string& DatabaseFile() const { return databaseFile_; }

    // Escape and the window's close box leave the selector as Quitter does.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Export: asks before the chosen record is replaced; false when the user declines.
    bool ConfirmExport();
    // The size that shows every column's texts and the buttons of the mode.
    QSize FittingSize() const;
    // The grid fills the window above the buttons, which stay centred below it.
    void PlaceControls();
    std::u16string databaseFile_;
    Ui_TFenPTrU3* ui_;
    QSize designed_;  // the window's size as designed, without the export's extra button
};

}  // namespace qimtra
