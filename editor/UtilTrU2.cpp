/*
 * Puts the editor's values and results into Qt controls and turns the user's input into calls on
 * the window-free session code. A bar's move recomputes all values from the references and the bar
 * positions, then shows them and the derived results; a typed value takes its own path and ends in
 * the same display steps. Import and export pick a file, run the selector modally and learn the
 * outcome from the shared module state. The working values live in that state, not in the
 * controls, so whatever changes them must be followed by ShowValues and CalParEd.
 */
#include "editor/UtilTrU2.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QToolTip>

#include "widgets/LabelFit.h"
#include "editor/SelectorSession.h"
#include "editor/UtilTrU3.h"
#include "editor/ValueHints.h"
#include "plugin/DatabaseLibrary.h"
#include "plugin/ExportGuard.h"
#include "plugin/MathLibrary.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "benchwindow/FenTestTr.h"
#include "ui_FenPTrU2.h"
#include "widgets/DiscardQuestion.h"
#include "widgets/WindowText.h"

namespace qimtra {

namespace {

// Labels paint their background from the Window role and edits from Base, so both are set and one
// helper serves either kind. The palette starts from the widget's own, which keeps its other
// colours; a label shows the fill only with autoFillBackground on.
void FillBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Disabled, QPalette::Base, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

TFenPTrU2::TFenPTrU2(QWidget* parent) : QDialog(parent), ui_(new Ui_TFenPTrU2)
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // ShowParameterEditor holds the dialog as a local object, so Qt must not delete it on closing.
    setAttribute(Qt::WA_DeleteOnClose, false);

    // The order is that of the ParEd index: k picks the bar and edit here and the name, unit, text
    // and value elsewhere. A row out of place would tie a bar to another quantity.
    const std::array<std::pair<QSlider*, QLineEdit*>, WorkingValueCount> rows{{
        {ui_->DNTckB, ui_->EdDN},   {ui_->NB0TckB, ui_->EdNB0}, {ui_->LETckB, ui_->EdLE},
        {ui_->DPTckB, ui_->EdDP},   {ui_->PE0TckB, ui_->EdPE0}, {ui_->WBTckB, ui_->EdWB},
        {ui_->WETckB, ui_->EdWE},   {ui_->LCTckB, ui_->EdLC},   {ui_->PC0TckB, ui_->EdPC0},
        {ui_->LBTckB, ui_->EdLB},   {ui_->WcTckB, ui_->EdWc},   {ui_->STckB, ui_->EdS0}}};
    for (int k = 0; k < WorkingValueCount; ++k) {
        bars_[k] = rows[k].first;
        edits_[k] = rows[k].second;
        FillBackground(edits_[k], QColor(0xC0, 0xC0, 0xC0));
        // A disabled edit keeps a dark text: the values must stay legible.
        QPalette palette = edits_[k]->palette();
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x30, 0x30, 0x30));
        edits_[k]->setPalette(palette);
        // valueChanged also fires when the code moves a bar with setValue. CentreBars relies on
        // this, and TypeValue has to block it.
        connect(bars_[k], &QSlider::valueChanged, this, [this] { DNTckBChange(); });
        // A value may be typed as well as moved.
        edits_[k]->setEnabled(true);
        edits_[k]->setReadOnly(false);
        edits_[k]->setFocusPolicy(Qt::StrongFocus);
        QLineEdit* box = edits_[k];
        // editingFinished comes on Enter and on loss of focus, even when nothing was typed.
        // isModified is true only after the user's own edits, so merely passing through a box does
        // not read its displayed text back as a new value.
        connect(box, &QLineEdit::editingFinished, this, [this, k, box] {
            if (box->isModified())
                TypeValue(k, box->text());
        });
    }
    // Each row shows the unit of its value, and explains the value on its label, bar and box.
    const std::array<QLabel*, WorkingValueCount> rowLabels{ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label5,
                                                     ui_->Label8, ui_->Label4, ui_->Label7, ui_->Label6,
                                                     ui_->Label9, ui_->Label10, ui_->Label11, ui_->Label12};
    // rowLabels must follow the ParEd index too; the numbers in the labels' names do not (index 3
    // is Label5). Unit labels are found by object name, and a row without one is simply skipped.
    for (int k = 0; k < WorkingValueCount; ++k) {
        const QString tip = Q(ParEdTooltip(k));
        if (auto* unit = findChild<QLabel*>(QStringLiteral("Unite") + Q(ParEdName(k)))) {
            unit->setText(Q(ParEdUnit(k)));
            unit->setToolTip(tip);
        }
        for (QWidget* w : {static_cast<QWidget*>(rowLabels[k]), static_cast<QWidget*>(bars_[k]),
                           static_cast<QWidget*>(edits_[k])})
            w->setToolTip(tip);
    }
    FillBackground(ui_->Composant, Qt::yellow);
    for (QWidget* w : {static_cast<QWidget*>(ui_->LBetaF), static_cast<QWidget*>(ui_->LBetaR),
                       static_cast<QWidget*>(ui_->LIS0), static_cast<QWidget*>(ui_->VBetaF),
                       static_cast<QWidget*>(ui_->VBetaR), static_cast<QWidget*>(ui_->VIS0)})
        FillBackground(w, Qt::white);

    connect(ui_->Import, &QPushButton::clicked, this, [this] { ImportClick(); });
    connect(ui_->Exporter, &QPushButton::clicked, this, [this] { ExporterClick(); });
    connect(ui_->Donnee, &QPushButton::clicked, this, [this] { DonneeClick(); });
    connect(ui_->Reinit, &QPushButton::clicked, this, [this] { ReinitClick(); });
    connect(ui_->Tester, &QPushButton::clicked, this, [this] { TesterClick(); });
    connect(ui_->Quitter, &QPushButton::clicked, this, [this] { QuitterClick(); });

    // One dialog serves both import and export, so an export also goes into an existing file. As a
    // child of this window it is deleted with it.
    Repertoire = new QFileDialog(this);
    Repertoire->setObjectName(QStringLiteral("Repertoire"));
    Repertoire->setOption(QFileDialog::DontUseNativeDialog, true);
    Repertoire->setOption(QFileDialog::ReadOnly, false);
    Repertoire->setFileMode(QFileDialog::ExistingFile);
    Repertoire->setAcceptMode(QFileDialog::AcceptOpen);
    Repertoire->setDefaultSuffix(QStringLiteral("xml"));
    Repertoire->setNameFilter(QStringLiteral("xml (DBTrans*.xml)"));
    Repertoire->setSizeGripEnabled(true);
    Repertoire->setWindowTitle(QStringLiteral("Selectionner un fichier Transistors DBTrans"));

    FormCreate();
}

// This frees only the struct of pointers; the widgets are children of the dialog and go with it.
TFenPTrU2::~TFenPTrU2() { delete ui_; }

void TFenPTrU2::FormCreate() { StartEditor(); }

void TFenPTrU2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Coming back from the selector or the test bench must not undo an import.
    if (!active_) {
        active_ = true;
        FormActivate();
    }
}

void TFenPTrU2::keyPressEvent(QKeyEvent* event)
{
    if (TakeHelpKey(event, [this] { FormHelp(); }))
        return;
    // Other keys must reach QDialog: Escape ends in reject below, which asks about unsaved values.
    QDialog::keyPressEvent(event);
}

void TFenPTrU2::FormActivate()
{
    GuardExport(u"TFenPTrU2.FormActivate", [&] {
        setWindowTitle(LocalText(EditorTitleText));
        // A caption's control may be a label or a button, so both kinds are tried by object name.
        // The fitting below has to follow, since it depends on the final texts.
        for (const LocalizedCaption& caption : EditorCaptions) {
            if (auto* label = findChild<QLabel*>(QString::fromLatin1(caption.control)))
                label->setText(LocalText(caption.text));
            else if (auto* button = findChild<QPushButton*>(QString::fromLatin1(caption.control)))
                button->setText(LocalText(caption.text));
        }
        FitLabel(ui_->Composant, ComposantLimit);
        FitButtons(this);
        ReinitEd();
    });
}

void TFenPTrU2::DNTckBChange()
{
    GuardExport(u"TFenPTrU2.DNTckBChange", [&] { CurseurEd(); });
}

void TFenPTrU2::ShowValues()
{
    const std::array<std::u16string, WorkingValueCount> texts = WorkingValueTexts();
    for (int k = 0; k < WorkingValueCount; ++k) {
        edits_[k]->setText(Q(texts[k]));
        // The boxes now hold the program's text, so a later loss of focus must not send it to
        // TypeValue.
        edits_[k]->setModified(false);
    }
}

std::array<int, WorkingValueCount> TFenPTrU2::BarPositions() const
{
    std::array<int, WorkingValueCount> positions{};
    for (int k = 0; k < WorkingValueCount; ++k)
        positions[k] = bars_[k]->value();
    return positions;
}

// Takes a text typed into box k and returns whether it was accepted. Either way ShowValues runs,
// so every box again shows the value in force and a refused text is not submitted a second time.
bool TFenPTrU2::TypeValue(int k, const QString& text)
{
    return GuardExport(u"TFenPTrU2.TypeValue", false, [&] {
        if (k < 0 || k >= WorkingValueCount)
            return false;
        QLineEdit* box = edits_[k];
        // All positions go in because the other values follow their bars; the typed value's own
        // bar comes back at the centre.
        std::array<int, WorkingValueCount> positions = BarPositions();
        const TypedOutcome outcome = TypeWorkingValue(k, text.toStdU16String(), positions);
        if (!outcome.accepted) {
            refusal_ = Q(outcome.refusal);
            box->setToolTip(refusal_);
            QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), refusal_, box);
            ShowValues();
            return false;
        }
        refusal_.clear();
        box->setToolTip(Q(ParEdTooltip(k)));
        {
            // Without the blocker, moving this bar would run CurseurEd and recompute everything,
            // although TypeWorkingValue has already set the values. The blocker ends with the
            // inner scope, so later moves are heard again.
            const QSignalBlocker quiet(bars_[k]);
            bars_[k]->setValue(positions[k]);
        }
        ShowValues();
        CalParEd();
        return true;
    });
}

bool TFenPTrU2::Changed() const { return EditorChanged(); }

// QDialog's close handling calls reject, so the Quitter button, the title bar's close button and
// Escape all pass this question. Returning without the base call keeps the window open.
void TFenPTrU2::reject()
{
    GuardExport(u"TFenPTrU2.reject", [&] {
        if (Changed()) {
            if (!AskToDiscard(this, Q(DiscardQuestionText)))
                return;
        }
        QDialog::reject();
    });
}

void TFenPTrU2::ColourResult(int result, bool red)
{
    static constexpr int kTitle = 0, kValue = 1;
    QWidget* widgets[3][2] = {{ui_->LBetaF, ui_->VBetaF}, {ui_->LBetaR, ui_->VBetaR}, {ui_->LIS0, ui_->VIS0}};
    const QColor colour = red ? QColor(Qt::red) : QColor(Qt::white);
    FillBackground(widgets[result][kTitle], colour);
    FillBackground(widgets[result][kValue], colour);
    red_[result] = red;
}

// The colours are set before the early return, so a result's validity stays current even when its
// text and bar keep their old content.
void TFenPTrU2::ShowResults(const EditorResultsShown& shown)
{
    for (int r = 0; r < 3; ++r)
        ColourResult(r, shown.red[r]);
    if (!shown.formatted)
        return;
    QLineEdit* values[3] = {ui_->VBetaF, ui_->VBetaR, ui_->VIS0};
    QProgressBar* bars[3] = {ui_->PBetaF, ui_->PBetaR, ui_->PIS0};
    for (int r = 0; r < 3; ++r) {
        values[r]->setText(Q(shown.texts[r]));
        bars[r]->setValue(shown.bars[r]);
    }
}

// The qualified name is needed: the member hides the namespace's function, and a plain call would
// recurse without end.
void TFenPTrU2::CalParEd() { ShowResults(qimtra::CalParEd()); }

void TFenPTrU2::CurseurEd()
{
    ValuesFromBars(BarPositions());
    ShowValues();
    CalParEd();
}

// setValue signals only a real change, so a bar already at the centre does nothing. While some
// bars are still off centre the values are intermediate; they match the references once the last
// one is centred.
void TFenPTrU2::CentreBars()
{
    // Each bar that moves recomputes everything, as a move by the user does.
    for (int k : ResetOrder)
        bars_[k]->setValue(CentrePosition);
}

// The values are shown and computed before the bars move because, with all bars already centred,
// CentreBars triggers no update at all.
void TFenPTrU2::ReinitEd()
{
    RestoreReferences();
    ShowValues();
    CalParEd();
    CentreBars();
}

std::optional<QString> TFenPTrU2::ChooseFile()
{
    Repertoire->setWindowTitle(LocalText(FileDialogTitleText));
    // The folder is set before the file name, so that the proposed name is looked for there.
    Repertoire->setDirectory(Q(DatabaseFolder()));
    Repertoire->selectFile(QStringLiteral("DBTrans.xml"));
    if (Repertoire->exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = Repertoire->selectedFiles();
    if (files.isEmpty() || files.front().isEmpty())
        return std::nullopt;
    return files.front();
}

void TFenPTrU2::ImportClick()
{
    GuardExport(u"TFenPTrU2.ImportClick", [&] {
        const std::optional<QString> file = ChooseFile();
        if (!file)
            return;
        ModuleState& state = State();
        // BeginChoice sets Abandon, and only a choice carried through clears it. Closing the
        // selector or a failed step thus leaves it true, and the handler stops below without
        // touching the display.
        BeginChoice(false);
        {
            TFenPTrU3 selector(file->toStdU16String(), this);
            selector.exec();
        }
        if (state.Abandon)
            return;
        // Each name in ImportEnables must be the object name of a push button in the form, since
        // the pointer found is used directly.
        for (const char* name : ImportEnables)
            findChild<QPushButton*>(QString::fromLatin1(name))->setEnabled(true);
        ui_->Composant->setText(Q(state.NomTr));
        FitLabel(ui_->Composant, ComposantLimit);
        ShowValues();
        CalParEd();
        ImportAccepted();
    });
}

void TFenPTrU2::ExporterClick()
{
    GuardExport(u"TFenPTrU2.ExporterClick", [&] {
        // A transistor with an invalid derived value is never written.
        if (!ExportAllowed())
            return;
        const std::optional<QString> file = ChooseFile();
        if (!file)
            return;
        BeginChoice(true);
        {
            TFenPTrU3 selector(file->toStdU16String(), this);
            selector.exec();
        }
        // An export changes only the saved values: quitting no longer asks, while Reinit still
        // goes back to the earlier references.
        if (!State().Abandon)
            ExportAccepted();
    });
}

void TFenPTrU2::DonneeClick()
{
    GuardExport(u"TFenPTrU2.DonneeClick", [&] {
        // The references must be taken first. Centring the bars before that would pull the values
        // back to the old references and lose the changes to be kept.
        TakeValuesAsReferences();
        CentreBars();
    });
}

void TFenPTrU2::ReinitClick()
{
    GuardExport(u"TFenPTrU2.ReinitClick", [&] { ReinitEd(); });
}

void TFenPTrU2::TesterClick()
{
    GuardExport(u"TFenPTrU2.TesterClick", [&] {
        TFenTestTr bench(this);
        bench.exec();
    });
}

void TFenPTrU2::QuitterClick()
{
    // close, rather than accept, leads through reject and so to the question about unsaved values.
    GuardExport(u"TFenPTrU2.QuitterClick", [&] { close(); });
}

void TFenPTrU2::FormHelp()
{
    GuardExport(u"TFenPTrU2.FormHelp", [&] { AideHote(EditorHelpTopic); });
}

}  // namespace qimtra
