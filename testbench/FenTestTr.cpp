/*
 * Sets up the test bench dialog and governs its texts and its closing. The constructor builds the
 * form, connects its signals and registers the window in openWindow, through which FenTestTr()
 * finds it. Pictures and captions are loaded on window activation rather than in the constructor.
 * Closing by the window frame and closing through done() both have to pass FormCloseQuery first.
 */
#include "testbench/FenTestTr.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "plugin/ExportGuard.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "ui_FenTestTr.h"

namespace qimtra {

namespace {

// Does not own the window: the constructor sets it, the destructor clears it, and it is null when
// no window exists.
TFenTestTr* openWindow = nullptr;

QString Q(std::u16string_view text)
{
    // The length is passed along, so the view need not end in a zero, and QString copies the
    // characters.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TFenTestTr* FenTestTr() { return openWindow; }

TFenTestTr::TFenTestTr(QWidget* parent) : QDialog(parent), ui_(new Ui_TFenTestTr)
{
    ui_->setupUi(this);
    // Changing window flags hides a widget that is already shown, so this belongs before the first
    // show.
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
    connect(ui_->Afficher, &QPushButton::clicked, this, [this] { AfficherClick(); });
    connect(ui_->HautTra, &TImage::MouseMove, this,
            [this](Qt::KeyboardModifiers shift, int x, int y) { HautTraMouseMove(shift, x, y); });
    openWindow = this;
}

TFenTestTr::~TFenTestTr()
{
    // If a second window has been created meanwhile, the pointer is its own, and destroying the
    // older one must not clear it.
    if (openWindow == this)
        openWindow = nullptr;
    // Frees only the struct of pointers; the widgets are children of the dialog, and Qt deletes
    // them with it.
    delete ui_;
}

bool TFenTestTr::Mesure() const { return false; }

bool TFenTestTr::event(QEvent* event)
{
    // Comes each time the window regains the focus, so FormActivate must bear being repeated.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TFenTestTr::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        FormHelp();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFenTestTr::FormActivate()
{
    GuardExport(u"TFenTestTr.FormActivate", [&] {
        if (Mesure())
            return;
        ui_->HautTra->ChargeBitmap("HAUTRA");
        ui_->BasTra->ChargeBitmap("BASTRA");
        const ModuleState& state = State();
        std::u16string caption(ChargeTexte(122));
        caption += u' ';
        caption += state.NomTr;
        // Only type 2 is captioned PNP; other values show as NPN.
        caption += state.TypeTr == 2 ? u" PNP" : u" NPN";
        setWindowTitle(Q(caption));
        ui_->Afficher->setText(Q(ChargeTexte(9)));
        ui_->Label1->setText(Q(ChargeTexte(13)));
        ui_->Label2->setText(Q(ChargeTexte(11)));
        ui_->LVce->setText(Q(ChargeTexte(12)));
    });
}

void TFenTestTr::AfficherClick() {}

void TFenTestTr::HautTraMouseMove(Qt::KeyboardModifiers, int, int) {}

bool TFenTestTr::FormHelp()
{
    GuardExport(u"TFenTestTr.FormHelp", [&] { AideHote(4); });
    return true;
}

// A checked Afficher button blocks closing.
bool TFenTestTr::FormCloseQuery() { return !ui_->Afficher->isChecked() && !Mesure(); }

void TFenTestTr::FormClose() {}

void TFenTestTr::closeEvent(QCloseEvent* event)
{
    // Ignoring the event is what keeps the window open; returning alone would not.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    QDialog::closeEvent(event);
}

void TFenTestTr::done(int result)
{
    // Escape and accept() must respect the close rule too.
    if (!FormCloseQuery())
        return;
    // QDialog::closeEvent rejects a visible dialog, which leads back into done(), so one close can
    // run FormClose twice and its code must bear that.
    FormClose();
    QDialog::done(result);
}

void TFenTestTr::TracePoint(const PointTrace&) {}
void TFenTestTr::TraceHyperbole(const std::vector<HyperbolePoint>&) {}
void TFenTestTr::EnvoiTexte(const std::u16string&) {}
void TFenTestTr::FinMesure() {}

void TFenTestTr::Sablier(bool) {}

}  // namespace qimtra
