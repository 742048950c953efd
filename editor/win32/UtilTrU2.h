// The technology-parameter editor in the Win32 front end: the layout of
// resources/FenPTrU2.ui, the steps of EditorSession.h. Twelve track bars over
// the working values, their read-only values with units, the three results
// as numbers and vertical bars updated at every move, Import and Export
// through the file dialog and the selector, Initialize, Evaluate (the test
// bench), Quit.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "editor/EditorSession.h"
#include "widgets/win32/FormWindow.h"

namespace qimtra {

class TFenPTrU2 : public FormWindow {
public:
    TFenPTrU2();

    void ImportClick();
    void ExporterClick();
    void DonneeClick();
    void ReinitClick();
    void TesterClick();
    void QuitterClick();
    void CurseurEd();
    void ReinitEd();
    bool ShowsRed(int result) const { return red_[result]; }

protected:
    void FormCreate() override;
    void FormShow() override;
    void Click(const ControlLayout& control) override;
    void TrackBarMoved(const ControlLayout& control) override;
    bool CanClose() override;
    int HelpTopic() const override { return EditorHelpTopic; }

private:
    // The file dialog of Import and Export, in the folder of the database in
    // use; the chosen file, or nothing when it was cancelled.
    std::optional<std::u16string> ChooseFile();
    void ShowValues();
    void CalParEd();
    void CentreBars();
    std::array<int, WorkingValueCount> BarPositions() const;
    std::array<bool, 3> red_{};
};

}  // namespace qimtra
