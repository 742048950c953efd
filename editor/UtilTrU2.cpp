#include "editor/UtilTrU2.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QToolTip>

#include "widgets/LabelFit.h"
#include "editor/TypedValue.h"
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

// The name label ends before the title of BetaF.
constexpr int ComposantLimit = 369;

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

EditorModuleState& EditorState()
{
    static EditorModuleState state;
    return state;
}

TFenPTrU2::TFenPTrU2(QWidget* parent) : QDialog(parent), ui_(new Ui_TFenPTrU2)
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose, false);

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
        connect(bars_[k], &QSlider::valueChanged, this, [this] { DNTckBChange(); });
        // A value may be typed as well as moved.
        edits_[k]->setEnabled(true);
        edits_[k]->setReadOnly(false);
        edits_[k]->setFocusPolicy(Qt::StrongFocus);
        QLineEdit* box = edits_[k];
        connect(box, &QLineEdit::editingFinished, this, [this, k, box] {
            if (box->isModified())
                TypeValue(k, box->text());
        });
    }
    // Each row shows the unit of its value, and explains the value on its label, bar and box.
    const std::array<QLabel*, WorkingValueCount> rowLabels{ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label5,
                                                     ui_->Label8, ui_->Label4, ui_->Label7, ui_->Label6,
                                                     ui_->Label9, ui_->Label10, ui_->Label11, ui_->Label12};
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

TFenPTrU2::~TFenPTrU2() { delete ui_; }

void TFenPTrU2::FormCreate()
{
    // The working values keep what they held; only the references start again.
    EditorState().ParRef.fill(0.0);
    EditorState().Saved.fill(0.0);
}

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
    QDialog::keyPressEvent(event);
}

void TFenPTrU2::FormActivate()
{
    GuardExport(u"TFenPTrU2.FormActivate", [&] {
        setWindowTitle(LocalText(8));
        ui_->Composant->setText(LocalText(1));
        FitLabel(ui_->Composant, ComposantLimit);
        ui_->Import->setText(LocalText(2));
        ui_->Exporter->setText(LocalText(3));
        ui_->Reinit->setText(LocalText(4));
        ui_->Donnee->setText(LocalText(5));
        ui_->Quitter->setText(LocalText(6));
        ui_->Tester->setText(LocalText(10));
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
    const EditorValues& values = State().ParEd;
    for (int k = 0; k < WorkingValueCount; ++k) {
        edits_[k]->setText(Q(ValueText(values[k])));
        edits_[k]->setModified(false);
    }
}

bool TFenPTrU2::TypeValue(int k, const QString& text)
{
    return GuardExport(u"TFenPTrU2.TypeValue", false, [&] {
        if (k < 0 || k >= WorkingValueCount)
            return false;
        QLineEdit* box = edits_[k];
        std::u16string why;
        const std::optional<double> value = ReadTypedValue(text.toStdU16String(), ParEdUnit(k), &why);
        if (!value || !(*value >= 0.0)) {
            refusal_ = Q(ParEdName(k)) + QStringLiteral(": ") +
                       (value ? QStringLiteral("a construction quantity cannot be negative") : Q(why));
            box->setToolTip(refusal_);
            QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), refusal_, box);
            ShowValues();
            return false;
        }
        refusal_.clear();
        box->setToolTip(Q(ParEdTooltip(k)));
        // The typed value is the bar's new reference, the bar at its centre.
        EditorState().ParRef[k] = *value;
        {
            const QSignalBlocker quiet(bars_[k]);
            bars_[k]->setValue(CentrePosition);
        }
        CurseurEd();
        State().ParEd[k] = *value;  // exactly as typed, not through the bar's law
        ShowValues();
        CalParEd();
        return true;
    });
}

bool TFenPTrU2::Changed() const { return State().ParEd != EditorState().Saved; }

void TFenPTrU2::reject()
{
    GuardExport(u"TFenPTrU2.reject", [&] {
        if (Changed()) {
            if (!AskToDiscard(this, QStringLiteral("The edited values are not exported. Quit and discard them?")))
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

void TFenPTrU2::CalParEd()
{
    for (int r = 0; r < 3; ++r)
        ColourResult(r, false);
    const EditorResults results = ComputeResults(State().ParEd);
    EditorModuleState& editor = EditorState();
    editor.BetaF = results.BetaF;
    editor.BetaR = results.BetaR;
    editor.IS0 = results.IS0;
    ColourResult(0, !results.BetaFValid);
    ColourResult(1, !results.BetaRValid);
    ColourResult(2, !results.IS0Valid);

    auto* format = MathEntry<FloatToStrQimFn>("FloatToStrQim");
    if (format == nullptr) {
        ReportError(Erreur::EditorFloatToStr);
        return;
    }
    ui_->VBetaF->setText(Q(FormatQim(format, editor.BetaF)).left(FormatLimit));
    ui_->VBetaR->setText(Q(FormatQim(format, editor.BetaR)).left(FormatLimit));
    ui_->VIS0->setText(Q(FormatQim(format, editor.IS0)).left(FormatLimit));
    ui_->PBetaF->setValue(PositionBetaF(editor.BetaF));
    ui_->PBetaR->setValue(PositionBetaR(editor.BetaR));
    ui_->PIS0->setValue(PositionIS0(editor.IS0));
}

void TFenPTrU2::CurseurEd()
{
    EditorValues& values = State().ParEd;
    const EditorValues& references = EditorState().ParRef;
    for (int k = 0; k < WorkingValueCount; ++k)
        values[k] = SliderValue(references[k], bars_[k]->value());
    ShowValues();
    CalParEd();
}

void TFenPTrU2::CentreBars()
{
    // Each bar that moves recomputes everything, as a move by the user does.
    for (int k : ResetOrder)
        bars_[k]->setValue(CentrePosition);
}

void TFenPTrU2::ReinitEd()
{
    State().ParEd = EditorState().ParRef;
    ShowValues();
    CalParEd();
    CentreBars();
}

QString TFenPTrU2::DatabaseFolder()
{
    // The file picked last time; else where the database library finds the
    // database by name (the host's folder, its environment, the current folder);
    // else the folder of the executable.
    const std::u16string& file = State().databaseFile;
    const QFileInfo current(QString::fromStdU16String(file));
    if (current.isAbsolute() && current.dir().exists())
        return current.absolutePath();
    const QFileInfo resolved(QString::fromStdU16String(DatabaseSession(file).Path()));
    if (resolved.isAbsolute() && resolved.dir().exists())
        return resolved.absolutePath();
    return QCoreApplication::applicationDirPath();
}

std::optional<QString> TFenPTrU2::ChooseFile()
{
    Repertoire->setWindowTitle(LocalText(62));
    Repertoire->setDirectory(DatabaseFolder());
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
        state.ModeExport = false;
        state.Abandon = true;
        {
            TFenPTrU3 selector(file->toStdU16String(), this);
            selector.exec();
        }
        if (state.Abandon)
            return;
        for (QPushButton* button : {ui_->Tester, ui_->Exporter, ui_->Reinit, ui_->Donnee})
            button->setEnabled(true);
        ui_->Composant->setText(Q(state.NomTr));
        FitLabel(ui_->Composant, ComposantLimit);
        ShowValues();
        CalParEd();
        EditorState().ParRef = state.ParEd;
        EditorState().Saved = state.ParEd;
    });
}

void TFenPTrU2::ExporterClick()
{
    GuardExport(u"TFenPTrU2.ExporterClick", [&] {
        // A transistor with an invalid derived value is never written.
        if (red_[0] || red_[1] || red_[2])
            return;
        const std::optional<QString> file = ChooseFile();
        if (!file)
            return;
        State().ModeExport = true;
        State().Abandon = true;
        {
            TFenPTrU3 selector(file->toStdU16String(), this);
            selector.exec();
        }
        if (!State().Abandon)
            EditorState().Saved = State().ParEd;
    });
}

void TFenPTrU2::DonneeClick()
{
    GuardExport(u"TFenPTrU2.DonneeClick", [&] {
        EditorState().ParRef = State().ParEd;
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
    GuardExport(u"TFenPTrU2.QuitterClick", [&] { close(); });
}

void TFenPTrU2::FormHelp()
{
    GuardExport(u"TFenPTrU2.FormHelp", [&] { AideHote(2); });
}

}  // namespace qimtra
