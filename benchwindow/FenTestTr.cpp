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
#include "platform/Mutex.h"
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

TFenTestTr* openWindow = nullptr;

// Releases the math library's mutex on every way out.
class MutexHeld {
public:
    explicit MutexHeld(platform::MutexHandle mutex) : mutex_(mutex) {}
    ~MutexHeld() { platform::ReleaseMutex(mutex_); }
    MutexHeld(const MutexHeld&) = delete;
    MutexHeld& operator=(const MutexHeld&) = delete;

private:
    platform::MutexHandle mutex_;
};

// Sends the refusal of a setting and returns its words for the window.
QString SettingRefused(std::u16string_view name, const QString& text, std::u16string_view why)
{
    std::u16string words(u"the setting ");
    words += name;
    words += u" \"";
    words += text.toStdU16String();
    words += u"\" ";
    words += why;
    EnvoiErreur(std::u16string(ErrorPrefix) + u"Afficher: " + words);
    return Q(words);
}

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
            const QRect place = child->geometry();
            child->setParent(canvas);
            child->setGeometry(place);
        }
    canvas->setGeometry(QRect(QPoint(ChartMargins.left, ChartMargins.top), designed));
    refusal_ = new QLabel(this);
    refusal_->setObjectName(QStringLiteral("Refusal"));
    refusal_->setStyleSheet(QStringLiteral("color: #b00000"));
    refusal_->setGeometry(ChartMargins.left, ChartMargins.top + designed.height(), designed.width(), 16);
    setFixedSize(std::max(ChartMargins.left + designed.width(), ChartsWithMarginsSize.width()),
                 ChartMargins.top + designed.height() + 18);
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
        calMesure_->Detach();
        calMesure_->RequestTermination();
        while (calMesure_ != nullptr && !calMesure_->wait(10))
            QCoreApplication::processEvents();
    }
    if (!closed_)
        ReleaseTestCircuit(BenchState());
    HourglassCursor(false);
    if (openWindow == this)
        openWindow = nullptr;
    delete ui_;
}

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

void TFenTestTr::FormActivate()
{
    GuardExport(u"TFenTestTr.FormActivate", [&] {
        // While a measurement runs its circuit and settings stay as they are.
        if (Measuring())
            return;
        ui_->HautTra->LoadPicture("HAUTRA");
        ui_->BasTra->LoadPicture("BASTRA");
        const ModuleState& state = State();
        std::u16string caption(ChargeTexte(122));
        caption += u' ';
        caption += state.NomTr;
        caption += state.TypeTr == 2 ? u" PNP" : u" NPN";
        setWindowTitle(Q(caption));
        ui_->Afficher->setText(LocalText(9));
        ui_->Label1->setText(LocalText(13));
        ui_->Label2->setText(LocalText(11));
        ui_->LVce->setText(LocalText(12));
        // The setting labels end before their edits; the lower chart ends at 221.
        for (QLabel* label : {ui_->Label1, ui_->Label2, ui_->LVce, ui_->LIb, ui_->Label8, ui_->Label12})
            FitLabel(label, 323, 222);
        FitButtons(this);

        TestBenchState& bench = BenchState();
        if (!BuildTestCircuit(bench, state.ownerWindow, state.libraryTable, state.parameterBlock, state.NumTr,
                              CurrentLanguage()))
            return;
        const BenchDefaults defaults = ComputeDefaults(bench.DptTest);
        bench.settings.IcMaxi = defaults.settings.IcMaxi;
        auto* format = MathEntry<FloatToStrQimFn>("FloatToStrQim");
        if (format == nullptr) {
            ReportError(Erreur::BenchFloatToStr);
            return;
        }
        auto text = [&](double value) { return Q(FormatQim(format, value)); };
        ui_->Vce->setText(text(defaults.settings.VceTyp));
        ui_->Tempera->setText(text(defaults.settings.Tempe));
        ui_->IcMx->setText(text(defaults.settings.IcMaxi));
        ui_->IbMax->setText(text(defaults.settings.IbMaxi));
        ui_->IncIb->setText(Q(PasIbText(defaults.settings.PasIb)));
        bench.settings.VceMaxi = defaults.settings.VceMaxi;
        ui_->VceMx->setText(text(defaults.settings.VceMaxi));
        ui_->LUA->setText(QStringLiteral("UA=") + Q(ShortNumberText(defaults.UA)));
        ui_->LUB->setText(QStringLiteral("UB=") + Q(ShortNumberText(defaults.UB)));
        ui_->PMax->setText(QStringLiteral("P=") + text(defaults.PMax) + QStringLiteral("W"));
        *scales_ = defaults.settings;
        update();
    });
}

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
            button->setChecked(false);
            return;
        }
        auto* read = MathEntry<StrQimToFloatFn>("StrQimToFloat");
        if (read == nullptr) {
            ReportError(Erreur::BenchStrToFloat);
            button->setChecked(false);
            return;
        }
        // A refused setting leaves the charts as they are.
        BenchSettings typed;
        if (!TypedSettings(read, &typed)) {
            button->setChecked(false);
            return;
        }
        ShowRefusal(QString());
        ui_->HautTra->LoadPicture("HAUTRA");
        ui_->BasTra->LoadPicture("BASTRA");
        ApplySettings(BenchState(), typed);
        *scales_ = typed;
        update();

        HourglassCursor(true);
        const ModuleState& state = State();
        auto* thread = new TCalMesure(this, state.libraryTable, state.parameterBlock);
        calMesure_ = thread;
        thread->start(QThread::NormalPriority);
    });
}

bool TFenTestTr::TypedSettings(StrQimToFloatFn* read, BenchSettings* typed)
{
    struct Setting {
        QLineEdit* edit;
        std::u16string_view name;
        double value;
    };
    Setting settings[] = {{ui_->Tempera, u"Tempera", 0}, {ui_->IbMax, u"IbMax", 0}, {ui_->Vce, u"Vce", 0},
                          {ui_->IcMx, u"IcMx", 0},       {ui_->VceMx, u"VceMx", 0}};
    for (Setting& s : settings) {
        s.value = read(s.edit->text().toStdU16String().c_str());
        if (!std::isfinite(s.value)) {
            ShowRefusal(SettingRefused(s.name, s.edit->text(), u"is not a number"));
            return false;
        }
    }
    double PasIb = 0;
    if (!ReadLocalNumber(ui_->IncIb->text().toStdU16String(), &PasIb) || !std::isfinite(PasIb)) {
        ShowRefusal(SettingRefused(u"IncIb", ui_->IncIb->text(), u"is not a number"));
        return false;
    }
    typed->Tempe = settings[0].value;
    typed->PasIb = PasIb;
    typed->IbMaxi = settings[1].value;
    typed->VceTyp = settings[2].value;
    typed->IcMaxi = settings[3].value;
    typed->VceMaxi = settings[4].value;
    return true;
}

void TFenTestTr::ExportChartClick()
{
    GuardExport(u"TFenTestTr.ExportChartClick", [&] {
        const QString proposed = QString::fromStdU16String(State().NomTr) + QStringLiteral(".png");
        const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Export chart"), proposed,
                                                          QStringLiteral("Figures (*.png *.svg *.pdf)"));
        if (!file.isEmpty())
            ExportChart(file);
    });
}

bool TFenTestTr::ExportChart(const QString& file)
{
    return GuardExport(u"TFenTestTr.ExportChart", false, [&] {
        auto* read = MathEntry<StrQimToFloatFn>("StrQimToFloat");
        if (read == nullptr) {
            ReportError(Erreur::BenchStrToFloat);
            return false;
        }
        BenchSettings typed;
        if (!TypedSettings(read, &typed))
            return false;
        const ModuleState& state = State();
        const std::u16string path = file.toStdU16String();
        QimPlotRequest request{};
        request.settings = AsHostSettings(state.NumTr, typed);
        request.width = QimPlotDefaultWidth;
        request.height = QimPlotDefaultHeight;
        request.file = path.c_str();
        QimPlotResult result{};
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool written = Plot(state.libraryTable, state.parameterBlock, request, result,
                                  PlotSource::CurrentTransistor);
        QApplication::restoreOverrideCursor();
        if (result.reason[0] != u'\0') {
            EnvoiErreur(std::u16string(ErrorPrefix) + u"Export chart: " + result.reason);
            ShowRefusal(QStringLiteral("Export chart: ") + Q(result.reason));
        } else {
            ShowRefusal(QString());
        }
        return written && result.outcome == QimPlotWritten;
    });
}

void TFenTestTr::HautTraMouseMove(Qt::KeyboardModifiers, int x, int y)
{
    GuardExport(u"TFenTestTr.HautTraMouseMove", [&] {
        auto* lock = MathEntry<MathLockFn>("MathLock");
        if (lock == nullptr) {
            ReportError(Erreur::BenchMathLock);
            return;
        }
        const platform::MutexHandle mutex = lock();
        if (!platform::WaitMutex(mutex))
            return;
        MutexHeld held(mutex);
        auto* format = MathEntry<FloatToStrQimFn>("FloatToStrQim");
        if (format == nullptr) {
            ReportError(Erreur::BenchMouseFloatToStr);
            return;
        }
        const TestBenchState& bench = BenchState();
        auto reading = [&](const QString& prefix, double value, const QString& unit) {
            return value == 0 ? prefix + QStringLiteral("0") + unit
                              : prefix + Q(FormatQim(format, value)) + unit;
        };
        if (x > 217)
            ui_->xVceIb->setText(reading(QStringLiteral("Vce="), (x - 218) * bench.settings.VceMaxi / 329,
                                         QStringLiteral("V")));
        else
            ui_->xVceIb->setText(reading(QStringLiteral("Ib="), (218 - x) * bench.settings.IbMaxi / 132,
                                         QStringLiteral("A")));
        if (y < 256)
            ui_->yIc->setText(reading(QStringLiteral("Ic="), (255 - y) * bench.settings.IcMaxi / 252,
                                      QStringLiteral("A")));
    });
}

bool TFenTestTr::FormHelp()
{
    GuardExport(u"TFenTestTr.FormHelp", [&] { AideHote(4); });
    return true;
}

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
    GuardExport(u"TFenTestTr.TracePoint", [&] {
        for (int32_t k = 0; k < point.segmentCount && k < static_cast<int32_t>(point.segments.size()); ++k) {
            const Segment& s = point.segments[static_cast<size_t>(k)];
            TImage* image = s.image == Image::HautTra ? ui_->HautTra : ui_->BasTra;
            image->Line(QPoint(s.x0, s.y0), QPoint(s.x1, s.y1), BgrColour(s.colour));
        }
    });
}

void TFenTestTr::TraceHyperbole(const std::vector<HyperbolePoint>& points)
{
    GuardExport(u"TFenTestTr.TraceHyperbole", [&] {
        if (points.empty())
            return;
        TImage* image = ui_->HautTra;
        image->MoveTo(points.front().x, points.front().y);
        const QRgb black = BgrColour(BlackPen);
        for (const HyperbolePoint& p : points)
            image->LineTo(p.x, p.y, black);
    });
}

void TFenTestTr::EnvoiTexte(const std::u16string& s1)
{
    GuardExport(u"TFenTestTr.EnvoiTexte", [&] { SendInformation(s1); });
}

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
    if (on == hourglass_)
        return;
    hourglass_ = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

}  // namespace qimtra
