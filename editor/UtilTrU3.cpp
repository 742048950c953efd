/*
 * Lists the records of one database file in a modal window and lets the user import one, replace
 * one by an export, or add a new one. Showing the window fills the grid, measures its columns and
 * sizes the dialog; a later resize only places the controls again. Moving through the grid hands
 * the row to the session, and Valider acts on that choice without passing a row itself. The window
 * is accepted only once ApplyChoice or AddNewRecord reports success, and every other way out calls
 * AbandonChoice first. State().ModeExport has to be set before the window is shown, since it
 * decides the visible buttons and the minimum size.
 */
#include "editor/UtilTrU3.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>

#include "widgets/LabelFit.h"
#include "model/WorkingValues.h"
#include "editor/RecordChoice.h"
#include "editor/SelectorLayout.h"
#include "editor/SelectorSession.h"
#include "editor/UtilTrU2.h"
#include "plugin/DatabaseLibrary.h"
#include "plugin/ExportGuard.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "platform/Module.h"
#include "ui_FenPTrU3.h"
#include "widgets/WindowText.h"

namespace qimtra {

namespace {

Box BoxOf(const QWidget* widget) { return {widget->x(), widget->y(), widget->width(), widget->height()}; }

}  // namespace

TFenPTrU3::TFenPTrU3(std::u16string databaseFile, QWidget* parent)
    : QDialog(parent), databaseFile_(std::move(databaseFile)), ui_(new Ui_TFenPTrU3)
{
    ui_->setupUi(this);
    // Taken right after setupUi, while the window still has the form's size; FormShow and
    // FittingSize both start from it.
    designed_ = size();
    // Without border icons: it is left through its two buttons. It opens as
    // large as its texts need and may be made larger.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // A maximum set by the form would cap both the resize in FormShow and the size grip.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setSizeGripEnabled(true);
    // The signal delivers row before column, while the handler takes column before row, hence the
    // swap.
    connect(ui_->DBGrid2, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { DBGrid2SelectCell(column, row); });
    connect(ui_->Valider, &QPushButton::clicked, this, [this] { ValiderClick(); });
    connect(ui_->AjouterNouveau, &QPushButton::clicked, this, [this] { AjouterNouveauClick(); });
    connect(ui_->Quitter, &QPushButton::clicked, this, [this] { QuitterClick(); });
}

// The Ui object is a plain struct without a Qt parent, so it is deleted by hand; the widgets it
// points to are children of the dialog and go with it.
TFenPTrU3::~TFenPTrU3() { delete ui_; }

void TFenPTrU3::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show event comes from the window system, for example on restoring a minimized
    // window. Reloading then would throw the user's selection back to the first row.
    if (!event->spontaneous())
        FormShow();
}

void TFenPTrU3::keyPressEvent(QKeyEvent* event)
{
    if (TakeHelpKey(event, [this] { FormHelp(); }))
        return;
    // QDialog turns Escape into reject(), which is overridden here to run QuitterClick.
    QDialog::keyPressEvent(event);
}

void TFenPTrU3::FormShow()
{
    GuardExport(u"TFenPTrU3.FormShow", [&] {
        ui_->Quitter->setText(LocalText(QuitterText));
        ui_->Valider->setText(LocalText(ValiderText));
        // An export may also add the edited values as a record of their own, below the list.
        const bool exporting = State().ModeExport;
        ui_->AjouterNouveau->setVisible(exporting);
        FitButtons(this);

        const std::optional<std::vector<SelectorRow>> rows = ListRecords(databaseFile_);
        // Without a list the texts and buttons are already set, but the grid, the minimum size and
        // the layout stay as they were.
        if (!rows)
            return;
        QTableWidget* grid = ui_->DBGrid2;
        // Silences currentCellChanged until the end of this block, so neither filling the grid nor
        // selecting its first row calls ChooseRow; that happens only when the current cell changes
        // later.
        const QSignalBlocker quiet(grid);
        grid->clearContents();
        grid->setRowCount(static_cast<int>(rows->size()));
        // Column 0 takes the name, which AjouterNouveauClick reads back, and column 1 the
        // description. The table owns the items passed to setItem.
        for (size_t r = 0; r < rows->size(); ++r)
            for (int field = 0; field < 2; ++field)
                grid->setItem(static_cast<int>(r), field, new QTableWidgetItem(Q((*rows)[r][field])));
        if (!rows->empty())
            grid->setCurrentCell(0, 0);
        // Columns as wide as their texts (never below their designed 64 px).
        grid->resizeColumnsToContents();
        // The margin is added before the limit applies: 50 px becomes 56 and is raised to 64,
        // while 90 px becomes 96. FittingSize sums these widths, so they must be final before it
        // runs.
        for (int column = 0; column < grid->columnCount(); ++column)
            grid->setColumnWidth(column, std::max(grid->columnWidth(column) + 6, 64));
        setMinimumSize(designed_ + QSize(0, exporting ? SelectorButtonStep : 0));
        resize(FittingSize());
        // Called explicitly because a resize to the size the window already has sends no resize
        // event, although the extra button may just have appeared or gone.
        PlaceControls();
    });
}

// Only collects the measures; FitSelector does the arithmetic. Column widths must be set
// beforehand.
QSize TFenPTrU3::FittingSize() const
{
    const QTableWidget* grid = ui_->DBGrid2;
    SelectorMeasures m{};
    m.designedWidth = designed_.width();
    m.designedHeight = designed_.height();
    for (int column = 0; column < grid->columnCount(); ++column)
        m.columnsWidth += grid->columnWidth(column);
    m.frame = 2 * grid->frameWidth();
    m.rows = grid->rowCount();
    // The first row stands for all rows; in an empty grid its height is 0.
    m.rowHeight = grid->rowHeight(0);
    m.scrollBarWidth = grid->verticalScrollBar()->sizeHint().width();
    m.buttonHeight = ui_->Valider->height();
    m.exporting = State().ModeExport;
    if (const QScreen* screen = this->screen()) {
        m.screenWidth = screen->availableGeometry().width();
        m.screenHeight = screen->availableGeometry().height();
    }
    int width = 0, height = 0;
    FitSelector(m, &width, &height);
    return QSize(width, height);
}

void TFenPTrU3::PlaceControls()
{
    // isVisibleTo tells whether the button would show once the dialog does. Plain isVisible is
    // false before the window is shown, when a resize event can already arrive.
    const SelectorPlaces places = PlaceSelector(width(), height(), ui_->AjouterNouveau->isVisibleTo(this),
                                                BoxOf(ui_->Valider), BoxOf(ui_->Quitter));
    for (auto [widget, box] : {std::pair<QWidget*, Box>{ui_->DBGrid2, places.grid}, {ui_->Valider, places.valider},
                               {ui_->Quitter, places.quitter}, {ui_->AjouterNouveau, places.ajouter}})
        widget->setGeometry(box.x, box.y, box.width, box.height);
}

void TFenPTrU3::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    GuardExport(u"TFenPTrU3.resizeEvent", [&] { PlaceControls(); });
}

// Moving sideways within a row also arrives here and chooses the same row again; the column plays
// no part.
void TFenPTrU3::DBGrid2SelectCell(int, int ARow)
{
    GuardExport(u"TFenPTrU3.DBGrid2SelectCell", [&] {
        ChooseRow(ARow);
    });
}

bool TFenPTrU3::ConfirmExport()
{
    const std::optional<ExportQuestion> ask = AskBeforeExport(databaseFile_);
    // Without a question to ask, the export is not confirmed, and ValiderClick leaves the window
    // open.
    if (!ask)
        return false;
    const std::u16string& warning = ask->warning;
    QMessageBox box(warning.empty() ? QMessageBox::Question : QMessageBox::Warning, windowTitle(),
                    Q(ask->question), QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("ConfirmerExport"));
    if (!warning.empty())
        box.setInformativeText(Q(warning));
    QPushButton* replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::AcceptRole);
    // Enter must not replace a record by accident, so Cancel is the default.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // Comparing the button itself makes Cancel, Escape and closing the box all count as a refusal.
    return box.clickedButton() == replace;
}

void TFenPTrU3::ValiderClick()
{
    GuardExport(u"TFenPTrU3.ValiderClick", [&] {
        // An export names the record it replaces and waits for the user's yes.
        if (State().ModeExport && !ConfirmExport())
            return;
        // When the choice cannot be applied, the selector stays open for another attempt.
        if (ApplyChoice(databaseFile_))
            accept();
    });
}

void TFenPTrU3::AjouterNouveauClick()
{
    GuardExport(u"TFenPTrU3.AjouterNouveauClick", [&] {
        if (!State().ModeExport)
            return;
        std::vector<std::u16string> names;
        // A missing item counts as an empty name, so reading the list never dereferences null.
        for (int r = 0; r < ui_->DBGrid2->rowCount(); ++r)
            names.push_back(ui_->DBGrid2->item(r, 0) != nullptr ? ui_->DBGrid2->item(r, 0)->text().toStdU16String()
                                                              : std::u16string());
        QString proposal = Q(ProposedNewName());
        for (;;) {
            QInputDialog ask(this);
            ask.setObjectName(QStringLiteral("NomNouveau"));
            ask.setWindowTitle(Q(NewRecordTitle));
            ask.setLabelText(Q(NewRecordPrompt));
            ask.setTextValue(proposal);
            if (ask.exec() != QDialog::Accepted)
                return;
            const std::u16string name = TrimmedName(ask.textValue().toStdU16String());
            const std::u16string refusal = NameRefusal(name, names);
            // An empty refusal means the name is accepted. If adding the record then fails, the
            // name is not asked for again, but the selector stays open.
            if (refusal.empty()) {
                if (AddNewRecord(databaseFile_, name))
                    accept();
                return;
            }
            QMessageBox refused(QMessageBox::Warning, windowTitle(), Q(refusal), QMessageBox::Ok, this);
            refused.setObjectName(QStringLiteral("NomRefuse"));
            refused.exec();
            // The next round offers the text as it was typed, before trimming, so the user can
            // correct it.
            proposal = ask.textValue();
        }
    });
}

void TFenPTrU3::QuitterClick()
{
    GuardExport(u"TFenPTrU3.QuitterClick", [&] {
        // The choice is marked as abandoned before the dialog ends, so that the state is settled
        // when control returns to the caller.
        AbandonChoice();
        // The qualified call is needed: this class's own reject() calls QuitterClick and would
        // recurse without end.
        QDialog::reject();
    });
}

void TFenPTrU3::reject() { QuitterClick(); }

void TFenPTrU3::FormHelp()
{
    GuardExport(u"TFenPTrU3.FormHelp", [&] { AideHote(SelectorHelpTopic); });
}

}  // namespace qimtra
