// The database selector in the Win32 front end: the layout of
// resources/FenPTrU3.ui, the steps of SelectorSession.h. A two-column list of
// the names and descriptions of the records; Valider imports the chosen record
// or, after the confirmation, exports the edited values into it; an export may
// also add them as a new record; Quitter leaves without a choice.
#pragma once

#include <string>
#include <vector>

#include "editor/SelectorSession.h"
#include "widgets/win32/FormWindow.h"

namespace qimtra {

class TFenPTrU3 : public FormWindow {
public:
    // `databaseFile` is the database file the window lists and edits.
    explicit TFenPTrU3(std::u16string databaseFile);

    void ValiderClick();
    void AjouterNouveauClick();
    void QuitterClick();
    const std::u16string& DatabaseFile() const { return databaseFile_; }

protected:
    void FormShow() override;
    void Click(const ControlLayout& control) override;
    LRESULT Notify(const ControlLayout& control, NMHDR* header) override;
    void Resized(int width, int height) override;
    bool CanClose() override;
    int HelpTopic() const override { return SelectorHelpTopic; }

private:
    void FillList(const std::vector<SelectorRow>& rows);
    void FitToList(int rows);
    // Export: asks before the chosen record is replaced; false when the user declines.
    bool ConfirmExport();
    std::u16string databaseFile_;
    std::vector<std::u16string> names_;
};

}  // namespace qimtra
