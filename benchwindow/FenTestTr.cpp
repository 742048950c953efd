/*
 * The test bench window takes the typed settings, starts a measurement thread on them and draws
 * what the thread sends back. AfficherClick checks the edits, applies them to BenchState() and
 * starts TCalMesure; TracePoint, TraceHyperbole, EnvoiTexte and FinMesure are then run in this
 * window's thread while the measurement thread waits. Closing is refused until the Afficher button
 * is up and the thread has ended, because closing releases the circuit. The numbers in the margins
 * are painted from scales_, a copy of the settings kept apart from the bench state. ExportChart
 * goes another way, through Plot, and leaves the charts alone.
 */
#include "benchwindow/FenTestTr.h"

#include <cmath>

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "widgets/LabelFit.h"
#include "plugin/ExportGuard.h"
#include "plugin/MathLibrary.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "platform/LocaleFormat.h"
#include "testbench/BenchForm.h"
#include "testbench/BenchPicture.h"
#include "testbench/BenchText.h"
#include "testbench/HostSettings.h"
#include "benchwindow/CalMesure.h"
#include "benchwindow/ChartScales.h"
#include "figure/PlotTool.h"
#include "testbench/Sweep.h"
#include "testbench/TestBench.h"
#include "ui_FenTestTr.h"
#include "widgets/WindowText.h"

namespace qimtra {

namespace {

// Set at the end of the constructor and cleared by the destructor, there only if it still points
// to the window being destroyed.
TFenTestTr* openWindow = nullptr;

}  // namespace

TFenTestTr* FenTestTr() { return openWindow; }

TFenTestTr::TFenTestTr(QWidget* parent) : QDialog(parent), ui_(new Ui_TFenTestTr)
{
    ui_->setupUi(this);
    // The window's controls keep their places on a canvas of their own; the
    // margins around it carry the charts' numbers, and a line below it the
    // reason of a refused setting.
    const QSize designed = size();
    auto* canvas = new QWidget(this);
    canvas->setObjectName(QStringLiteral("Canvas"));
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != canvas) {
            // setParent moves a widget to (0, 0) of its new parent, so the place is read before
            // and set again after.
            const QRect place = child->geometry();
            child->setParent(canvas);
            child->setGeometry(place);
        }
    canvas->setGeometry(QRect(QPoint(ChartMargins.left, ChartMargins.top), designed));
    refusal_ = new QLabel(this);
    refusal_->setObjectName(QStringLiteral("Refusal"));
    refusal_->setStyleSheet(QStringLiteral("color: #b00000"));
    refusal_->setGeometry(ChartMargins.left, ChartMargins.top + designed.height(), designed.width(), 16);
    // The width is at least 36 + 561 + 48 = 645 px, which leaves room for the Ic numbers at the
    // right of the upper chart. The 18 px added to the height hold the 16 px refusal line.
    setFixedSize(std::max(ChartMargins.left + designed.width(), ChartsWithMarginsSize.width()),
                 ChartMargins.top + designed.height() + 18);
    // Must exist before the first paint, since paintEvent dereferences it without a check.
    scales_ = std::make_unique<BenchSettings>();
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    for (QLineEdit* edit : {ui_->IncIb, ui_->IbMax, ui_->Vce, ui_->Tempera, ui_->IcMx, ui_->VceMx}) {
        QPalette grey = edit->palette();
        grey.setColor(QPalette::Base, QColor(0xA0, 0xA0, 0xA4));
        edit->setPalette(grey);
    }
    // The mask's separator is the one the settings are read with. Unfilled
    // places are blanks: a '0' as the blank character would be taken out of
    // the text with every typed zero (1,0300e-4 would read 1,3e-4). Two
    // exponent places carry steps below 1e-9 A.
    const QChar separator(platform::DecimalSeparator());
    ui_->IncIb->setInputMask(QStringLiteral("0") + separator + QStringLiteral("0000e#00"));
    connect(ui_->Afficher, &QPushButton::clicked, this, [this] { AfficherClick(); });
    connect(ui_->ExportChart, &QPushButton::clicked, this, [this] { ExportChartClick(); });
    connect(ui_->HautTra, &TImage::MouseMove, this,
            [this](Qt::KeyboardModifiers shift, int x, int y) { HautTraMouseMove(shift, x, y); });
    openWindow = this;
}

TFenTestTr::~TFenTestTr()
{
    // A thread still running is stopped and waited for; the calls it is
    // waiting on are let through without touching the window.
    if (calMesure_ != nullptr) {
        // Set before any event is processed below, so that the calls let through from then on find
        // the window detached.
        calMesure_->Detach();
        calMesure_->RequestTermination();
        // A plain wait() would deadlock: the thread may be blocked in a call that only this
        // thread's event loop can answer. So short waits of 10 ms alternate with event processing.
        // The pointer is tested each time because the thread object can free itself during that
        // processing, which sets the QPointer to null.
        while (calMesure_ != nullptr && !calMesure_->wait(10))
            QCoreApplication::processEvents();
    }
    // After a normal close FormClose has already released the circuit, and closed_ prevents a
    // second release.
    if (!closed_)
        ReleaseTestCircuit(BenchState());
    // The override cursor belongs to the whole application and would outlast the window.
    HourglassCursor(false);
    if (openWindow == this)
        openWindow = nullptr;
    delete ui_;
}

// The QPointer becomes null when the thread object frees itself. Between its end and that moment
// isFinished() gives the answer; a thread created but not yet started counts as measuring.
bool TFenTestTr::Measuring() const { return calMesure_ != nullptr && !calMesure_->isFinished(); }

QString TFenTestTr::Refusal() const { return refusal_->text(); }

void TFenTestTr::ShowRefusal(const QString& why) { refusal_->setText(why); }

void TFenTestTr::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    GuardExport(u"TFenTestTr.paintEvent", [&] {
        QPainter painter(this);
        DrawChartScales(painter, QPoint(ChartMargins.left, ChartMargins.top), *scales_, platform::DecimalSeparator());
    });
}

bool TFenTestTr::event(QEvent* event)
{
    // This arrives each time the window becomes active, for example after a file dialog has
    // closed, so FormActivate has to bear repeated calls.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TFenTestTr::keyPressEvent(QKeyEvent* event)
{
    if (TakeHelpKey(event, [this] { FormHelp(); }))
        return;
    QDialog::keyPressEvent(event);
}

// Brings the window in line with the transistor being edited: fresh chart bitmaps, captions and,
// when ActivateBench supplies them, new edit texts and scales. It does nothing during a
// measurement, as it would replace the pictures being drawn on.
void TFenTestTr::FormActivate()
{
    GuardExport(u"TFenTestTr.FormActivate", [&] {
        // While a measurement runs its circuit and settings stay as they are.
        if (Measuring())
            return;
        ui_->HautTra->LoadPicture("HAUTRA");
        ui_->BasTra->LoadPicture("BASTRA");
        const BenchActivation shown = ActivateBench();
        setWindowTitle(Q(shown.caption));
        ui_->Afficher->setText(Q(shown.Afficher));
        ui_->Label1->setText(Q(shown.Label1));
        ui_->Label2->setText(Q(shown.Label2));
        ui_->LVce->setText(Q(shown.LVce));
        // The setting labels end before their edits; the lower chart ends at 221.
        for (QLabel* label : {ui_->Label1, ui_->Label2, ui_->LVce, ui_->LIb, ui_->Label8, ui_->Label12})
            FitLabel(label, 323, 222);
        FitButtons(this);
        // Without new edit texts, what the user has typed stays, and so do the limit labels and
        // the scales of the numbers.
        if (!shown.edits)
            return;
        ui_->Vce->setText(Q(shown.edits->Vce));
        ui_->Tempera->setText(Q(shown.edits->Tempera));
        ui_->IcMx->setText(Q(shown.edits->IcMx));
        ui_->IbMax->setText(Q(shown.edits->IbMax));
        ui_->IncIb->setText(Q(shown.edits->IncIb));
        ui_->VceMx->setText(Q(shown.edits->VceMx));
        ui_->LUA->setText(Q(shown.LUA));
        ui_->LUB->setText(Q(shown.LUB));
        ui_->PMax->setText(Q(shown.PMax));
        *scales_ = shown.shown;
        update();
    });
}

// Runs after the click has already toggled the button, so unchecked means stop and checked means
// start. Stopping only asks the thread to end; it may run on for a while after the button is up.
// Starting checks the settings before it changes anything, and puts the button back up if it
// cannot go ahead.
void TFenTestTr::AfficherClick()
{
    GuardExport(u"TFenTestTr.AfficherClick", [&] {
        QPushButton* button = ui_->Afficher;
        if (!button->isChecked()) {
            if (calMesure_ != nullptr)
                calMesure_->RequestTermination();
            HourglassCursor(false);
            return;
        }
        // A thread that was asked to stop may still be ending.
        if (Measuring()) {
            // setChecked does not emit clicked, so AfficherClick is not entered again from here.
            button->setChecked(false);
            return;
        }
        // A refused setting leaves the charts as they are.
        const std::optional<BenchSettings> typed = ReadTypedSettings();
        if (!typed) {
            button->setChecked(false);
            return;
        }
        ShowRefusal(QString());
        ui_->HautTra->LoadPicture("HAUTRA");
        ui_->BasTra->LoadPicture("BASTRA");
        // No thread is running at this point, so the bench settings can change without a sweep
        // reading them. They must be in place before start().
        ApplySettings(BenchState(), *typed);
        *scales_ = *typed;
        update();

        HourglassCursor(true);
        const ModuleState& state = State();
        auto* thread = new TCalMesure(this, state.libraryTable, state.parameterBlock);
        // The thread object frees itself, so the window keeps only a QPointer to it. It is stored
        // before start(), which makes Measuring() true from here on.
        calMesure_ = thread;
        thread->start(QThread::NormalPriority);
    });
}

std::optional<BenchSettings> TFenTestTr::ReadTypedSettings()
{
    auto text = [](const QLineEdit* edit) { return edit->text().toStdU16String(); };
    const BenchEditTexts typed{text(ui_->IncIb), text(ui_->IbMax), text(ui_->Vce),
                               text(ui_->Tempera), text(ui_->IcMx), text(ui_->VceMx)};
    std::u16string refusal;
    // On success an older message stays in the refusal line; the callers clear it once they go
    // ahead.
    std::optional<BenchSettings> settings = TypedSettings(typed, &refusal);
    if (!refusal.empty())
        ShowRefusal(Q(refusal));
    return settings;
}

void TFenTestTr::ExportChartClick()
{
    GuardExport(u"TFenTestTr.ExportChartClick", [&] {
        const QString proposed = QString::fromStdU16String(State().NomTr) + QStringLiteral(".png");
        const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Export chart"), proposed,
                                                          QStringLiteral("Figures (*.png *.svg *.pdf)"));
        // The name is empty when the dialog was cancelled.
        if (!file.isEmpty())
            ExportChart(file);
    });
}

bool TFenTestTr::ExportChart(const QString& file)
{
    return GuardExport(u"TFenTestTr.ExportChart", false, [&] {
        const std::optional<BenchSettings> typed = ReadTypedSettings();
        if (!typed)
            return false;
        const ModuleState& state = State();
        // request.file points into this string, so it has to live until Plot has returned.
        const std::u16string path = file.toStdU16String();
        QimPlotRequest request{};
        request.settings = AsHostSettings(state.NumTr, *typed);
        request.width = QimPlotDefaultWidth;
        request.height = QimPlotDefaultHeight;
        request.file = path.c_str();
        QimPlotResult result{};
        // Override cursors form a stack, so the restore below brings back the hourglass of a
        // running measurement instead of removing it.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool written = Plot(state.libraryTable, state.parameterBlock, request, result,
                                  PlotSource::CurrentTransistor);
        QApplication::restoreOverrideCursor();
        // The reason text alone decides what the user sees, while the return value needs both a
        // true result and the written outcome.
        if (result.reason[0] != u'\0') {
            EnvoiErreur(std::u16string(ErrorPrefix) + u"Export chart: " + result.reason);
            ShowRefusal(QStringLiteral("Export chart: ") + Q(result.reason));
        } else {
            ShowRefusal(QString());
        }
        return written && result.outcome == QimPlotWritten;
    });
}

// Either coordinate may be absent from the readout; its label then keeps the text it had. The
// scales come from the settings in BenchState(), those the charts were measured with, and not from
// what is typed in the edits.
void TFenTestTr::HautTraMouseMove(Qt::KeyboardModifiers, int x, int y)
{
    GuardExport(u"TFenTestTr.HautTraMouseMove", [&] {
        const PointerReadout readout = ReadPointer(x, y, BenchState().settings);
        if (readout.xVceIb)
            ui_->xVceIb->setText(Q(*readout.xVceIb));
        if (readout.yIc)
            ui_->yIc->setText(Q(*readout.yIc));
    });
}

bool TFenTestTr::FormHelp()
{
    GuardExport(u"TFenTestTr.FormHelp", [&] { AideHote(4); });
    return true;
}

// Both tests are needed: a stop request puts the button up at once, while the thread may still be
// solving on the circuit that closing releases.
bool TFenTestTr::FormCloseQuery() { return !ui_->Afficher->isChecked() && !Measuring(); }

void TFenTestTr::FormClose()
{
    GuardExport(u"TFenTestTr.FormClose", [&] {
        ReleaseTestCircuit(BenchState());
        closed_ = true;
    });
}

void TFenTestTr::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The base class turns an accepted close into reject(), which ends in done(); the circuit is
    // released there and not here.
    QDialog::closeEvent(event);
}

void TFenTestTr::done(int result)
{
    // Escape, the close box and accept() all obey the close rule.
    if (!FormCloseQuery())
        return;
    FormClose();
    QDialog::done(result);
}

void TFenTestTr::TracePoint(const PointTrace& point)
{
    // Drawing on the canvases does not tell the widgets anything. Without the two Changed() calls
    // the new segments would stay invisible until something else refreshed the pictures.
    GuardExport(u"TFenTestTr.TracePoint", [&] {
        DrawPoint(point, ui_->HautTra->Canvas(), ui_->BasTra->Canvas());
        ui_->HautTra->Changed();
        ui_->BasTra->Changed();
    });
}

void TFenTestTr::TraceHyperbole(const std::vector<HyperbolePoint>& points)
{
    GuardExport(u"TFenTestTr.TraceHyperbole", [&] {
        DrawHyperbole(points, ui_->HautTra->Canvas());
        ui_->HautTra->Changed();
    });
}

void TFenTestTr::EnvoiTexte(const std::u16string& s1)
{
    GuardExport(u"TFenTestTr.EnvoiTexte", [&] { SendInformation(s1); });
}

// Runs while the measurement thread still waits for the call to return, so Measuring() is still
// true here. Putting the button up with setChecked emits no clicked and therefore sends no stop
// request.
void TFenTestTr::FinMesure()
{
    GuardExport(u"TFenTestTr.FinMesure", [&] {
        SendInformation(CurrentDate() + u" " + std::u16string(ChargeTexte(57)));
        ui_->Afficher->setChecked(false);
        HourglassCursor(false);
    });
}

void TFenTestTr::HourglassCursor(bool on)
{
    // QApplication stacks override cursors, so each push needs exactly one pop. A stop click,
    // FinMesure and the destructor can all switch the hourglass off for the same run; after the
    // first of them hourglass_ is false and the others do nothing.
    if (on == hourglass_)
        return;
    hourglass_ = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

}  // namespace qimtra
